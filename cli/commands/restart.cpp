#include "cli/commands/commands.h"
#include "cli/gateway_driver.h"
#include "cli/progress_line.h"

namespace {

// How long restart --wait waits for the gateway to be back.
constexpr qint64 kRestartLimitMs = 180000;

}  // namespace

void runRestart(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    Failure failure;
    driver.setRestartWait(o.restartWaitSeconds * 1000);
    if (!o.wait) {
        if (!driver.restart(&failure)) {
            r.fail(failure.code, failure.message);
            return;
        }
        r.notes << QStringLiteral("restarting");
        return;
    }
    // The link closing shows that the gateway went, however short its restart.
    bool wentDown = false;
    if (!driver.restartWatching(&wentDown, &failure)) {
        r.fail(failure.code, failure.message);
        return;
    }
    // Tried at once, as after --restart: the window's fixed wait would only hold the run up.
    ProgressLine progress(t.name);
    progress.say(QStringLiteral("restarting"));
    Endpoint back;
    if (!driver.awaitReturn(
            {t.endpoint}, kRestartLimitMs, wentDown ? t.endpoint.text() : QString(),
            [&](qint64 waitedMs) {
                progress.say(QStringLiteral("waiting for the gateway: %1 s").arg(waitedMs / 1000));
            },
            &back, &failure)) {
        r.fail(failure.code, failure.message);
        return;
    }
    r.notes << QStringLiteral("restarted and answering again");
}
