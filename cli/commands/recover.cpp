/*
 * Looks up the journal record for the target's endpoint and hands it to recoverChange; finding no
 * record is an error, not a silent success.
 */
#include "cli/change_journal.h"
#include "cli/commands/apply_flow.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"

void runRecover(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    ChangeRecordState record;
    if (readRecordOf(t.endpoint, &record)) {
        recoverChange(driver, o, t, record, r);
        return;
    }
    r.fail(exitcode::Error,
           QStringLiteral("the journal holds no unfinished change of %1").arg(t.endpoint.text()));
}
