/*
 * Fetches the gateway's status lines through the driver and returns them joined, both as a JSON
 * field and as the printed text.
 */
#include "cli/commands/commands.h"
#include "cli/gateway_driver.h"
#include "configuration/script_file.h"

void runStatus(const Options&, const Target&, GatewayDriver& driver, Result& r) {
    QList<QByteArray> lines;
    Failure failure;
    if (!driver.status(&lines, &failure)) {
        r.fail(failure.code, failure.message);
        return;
    }
    const QByteArray text = joinScriptLines(lines);
    r.fields.insert(QStringLiteral("status"), QString::fromLocal8Bit(text));
    r.text = text;
}
