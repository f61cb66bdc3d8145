#include "cli/commands/commands.h"
#include "cli/gateway_driver.h"

void runRestart(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    Failure failure;
    driver.setRestartWait(o.restartWaitSeconds * 1000);
    if (!driver.restart(t.endpoint, o.wait, &failure)) {
        r.fail(failure.code, failure.message);
    } else {
        r.notes << (o.wait ? QStringLiteral("restarted and answering again")
                           : QStringLiteral("restarting"));
    }
}
