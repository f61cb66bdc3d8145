/*
 * Takes one target from a free descriptor through log and connection to its command, and returns
 * the Result that all of these fill in. Whatever goes wrong on the way is recorded in the Result
 * with its exit code instead of being thrown. exitCodeOf later turns that Result into the exit
 * code for the command.
 */
#include "cli/run_target.h"

#include <QElapsedTimer>
#include <QJsonValue>

#include "cli/commands/commands.h"
#include "cli/descriptor_limit.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/session_log.h"

namespace {

void runCommand(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    switch (o.command) {
        case Command::Get:
            return runGet(o, t, driver, r);
        case Command::Diff:
            return runDiff(o, t, driver, r);
        case Command::Apply:
        case Command::Set:
            return runChange(o, t, driver, r);
        case Command::Status:
            return runStatus(o, t, driver, r);
        case Command::Drift:
            return runDrift(o, t, driver, r);
        case Command::Restart:
            return runRestart(o, t, driver, r);
        case Command::Recover:
            return runRecover(o, t, driver, r);
        // These commands have no work on a gateway; the result is left as it came.
        case Command::Lint:
        case Command::Keygen:
        case Command::Reseal:
            return;
    }
}

}  // namespace

Result runTarget(const Options& o, const Target& t, const QByteArray& login,
                 const QByteArray& password, const QString& sessionLog) {
    QElapsedTimer clock;
    clock.start();
    Result r;
    r.target = t.name;
    QString noDescriptor;
    // Asked first, before the log or the connection needs a descriptor, so that a shortage is
    // reported as such.
    if (!descriptorAvailable(&noDescriptor)) {
        r.fail(exitcode::Error, noDescriptor);
        r.seconds = clock.nsecsElapsed() / 1e9;
        return r;
    }
    SessionLog log;
    if (!sessionLog.isEmpty()) {
        QString error;
        if (!log.open(sessionLog, &error)) {
            r.fail(exitcode::Error, error);
            return r;
        }
        log.setLoginPassword(password);
        log.note("zorv-cli " + o.commandName.toLocal8Bit() + " " + t.endpoint.text().toLocal8Bit());
    }
    {
        // The inner block ends the driver's life before the log is closed, since the driver holds
        // a pointer to it. The times are multiplied by 1000: a deadline of 300 is passed as
        // 300000.
        GatewayDriver driver(
            {login, password, o.timeout * 1000, o.deadline * 1000, log.isOpen() ? &log : nullptr});
        Failure failure;
        QString missing;
        if (o.command == Command::Recover) {
            // Reaching the gateway is part of the recovery: it is tried again and again, and
            // through the fallback.
            runCommand(o, t, driver, r);
        } else if (!checkSerialDevice(t.endpoint, &missing)) {
            r.fail(exitcode::NoConnection, missing);
        } else if (!driver.open(t.endpoint, &failure)) {
            r.fail(failure.code, failure.message);
        } else {
            runCommand(o, t, driver, r);
        }
        // A restart without --wait skips the explicit close; the driver is then simply destroyed
        // at the end of the block.
        if (o.command != Command::Restart || o.wait) {
            driver.close();
        }
    }
    log.close();
    // A drift that failed has no verdict: null keeps it apart from both true and false.
    if (o.command == Command::Drift && !r.ok) {
        r.fields.insert(QStringLiteral("compliant"), QJsonValue());
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
}

int exitCodeOf(const Options& o, const Result& r) {
    if (!r.ok) {
        return r.code;
    }
    // A difference is an answer for diff, drift and a dry run, and gets its own code. For a real
    // apply or set a change is the success asked for, and gives Ok.
    const bool reportsChanges =
        o.command == Command::Diff || o.command == Command::Drift || o.dryRun;
    return r.changed && reportsChanges ? exitcode::Different : exitcode::Ok;
}
