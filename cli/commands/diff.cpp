/*
 * Reads the file into the settings pages that hold the gateway's configuration and reports how the
 * script changes, which is why the old script is taken before the read.
 */
#include "cli/command_support.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "gateway/script_writer.h"

void runDiff(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    const QList<QByteArray> before = configurationScript(driver.main());
    QString error;
    if (!readIntoSettings(driver.main(), o.file, o.keys, SealedValues::Compare, &error, &r.notes)) {
        r.fail(exitcode::Error, error);
        return;
    }
    const QList<QByteArray> after = configurationScript(driver.main());
    reportDiff(o, t, before, after, o.file.toLocal8Bit(), r);
}
