#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <csignal>
#include <cstdio>

#include "cli/backup_history.h"
#include "cli/change_journal.h"
#include "cli/commands/commands.h"
#include "cli/credentials.h"
#include "cli/descriptor_limit.h"
#include "cli/drift_fleet.h"
#include "cli/drift_report.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/options.h"
#include "cli/output_paths.h"
#include "cli/rollout.h"
#include "cli/run_target.h"
#include "cli/sealed_inputs.h"
#include "cli/settings_input.h"
#include "cli/worker_pool.h"
#include "runtime/core_dumps.h"

namespace {

void print(FILE* stream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
}

// Text for the terminal: every control character escaped, line ends kept. Host names come
// from the inventory, messages quote gateways and files; none of it may steer the terminal.
QByteArray printable(const QString& text) {
    QByteArray out;
    for (const char ch : text.toLocal8Bit()) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        } else {
            out += ch;
        }
    }
    return out;
}

// Each line of the message on standard error after the prefix: a message's first line says
// its cause, the lines after it the details, and every one names whom it is about.
void printLines(const QString& prefix, const QString& message) {
    QByteArray out;
    for (const QString& line : message.split(QLatin1Char('\n'))) {
        out += printable(prefix + line) + "\n";
    }
    print(stderr, out);
}

void printError(const QString& message) {
    printLines(QStringLiteral("zorv-cli: "), message);
}

void printTargetError(const Result& r) {
    printLines(QStringLiteral("zorv-cli: %1: ").arg(r.target), r.message);
}

// lint's lines each name the file, as a compiler's do.
void reportLint(const Options& o, const Result& r) {
    if (o.json) {
        print(stdout, jsonLine(toJson(r)));
    }
    for (const QString& note : r.notes) {
        printLines(QString(), note);
    }
    if (!r.ok) {
        printError(r.message);
    }
}

// The targets named on the command line and chosen from the inventory.
bool collectTargets(const Options& o, QList<Target>* targets, QString* error) {
    QList<Target> inventory;
    if (!o.inventory.isEmpty() && !loadInventory(o.inventory, &inventory, error)) {
        return false;
    }
    QList<Target> chosen;
    // A name starting with tcp: or serial: is parsed as an endpoint and not looked up in the
    // inventory; any other name must match an entry there. The order of the command line is kept,
    // and a target named twice is still there twice at this point.
    for (const QString& name : o.targets) {
        if (name.startsWith(QLatin1String("tcp:")) || name.startsWith(QLatin1String("serial:"))) {
            Target t;
            t.name = name;
            if (!parseEndpoint(name, &t.endpoint, error)) {
                return false;
            }
            chosen << t;
            continue;
        }
        bool found = false;
        for (const Target& t : inventory) {
            if (t.name == name) {
                chosen << t;
                found = true;
            }
        }
        if (!found) {
            *error = o.inventory.isEmpty()
                         ? QStringLiteral(
                               "%1: a target is tcp:HOST[:PORT], serial:DEVICE or a "
                               "host of an --inventory")
                               .arg(name)
                         : QStringLiteral("%1: no such host in %2").arg(name, o.inventory);
            return false;
        }
    }
    // Without names the whole inventory is chosen. --limit is applied after that, so it narrows
    // named targets as well, tcp: and serial: ones included.
    if (o.targets.isEmpty()) {
        chosen = inventory;
    }
    if (!o.limit.isEmpty()) {
        chosen = limitTargets(chosen, o.limit);
    }
    if (chosen.isEmpty()) {
        *error = QStringLiteral("no host matches");
        return false;
    }
    *targets = chosen;
    return true;
}

// The password of each target, each source read once; a prompt comes at most once.
bool collectJobs(const Options& o, const QList<Target>& targets, QList<Job>* jobs, QString* error) {
    QMap<QString, QByteArray> known;
    for (const Target& t : targets) {
        PasswordSource source = t.password;
        if (!o.passwordFile.isEmpty()) {
            source = {PasswordSource::File, o.passwordFile};
        }
        const QString key = QString::number(source.kind) + QLatin1Char(':') + source.value;
        if (!known.contains(key)) {
            QByteArray password;
            if (!readPassword(source, &password, error)) {
                return false;
            }
            known.insert(key, password);
        }
        Job job;
        job.target = t;
        job.login = o.loginGiven || t.login.isEmpty() ? o.login : t.login;
        job.password = known.value(key);
        if (!checkLoginWords(t.name, job.login, job.password, error)) {
            return false;
        }
        if (!o.sessionLog.isEmpty()) {
            job.sessionLog =
                targets.size() == 1 ? o.sessionLog : sessionLogOf(o.sessionLog, t.name);
        }
        jobs->append(job);
    }
    return true;
}

// What of a result's text and notes has not been printed yet.
void show(Result& r, bool several) {
    if (!r.textShown && !r.text.isEmpty()) {
        if (several) {
            print(stdout, printable("== " + r.target) + "\n");
        }
        print(stdout, r.text);
        std::fflush(stdout);
        r.textShown = true;
    }
    for (; r.notesShown < r.notes.size(); ++r.notesShown) {
        printLines(several ? r.target + ": " : QString(), r.notes[r.notesShown]);
    }
    std::fflush(stderr);
}

void report(const Options& o, const Result& r, bool several) {
    if (o.json) {
        print(stdout, jsonLine(toJson(r)));
        std::fflush(stdout);
        if (!several && !r.ok) {
            printTargetError(r);
        }
        return;
    }
    Result rest = r;
    show(rest, several);
    if (!r.ok) {
        printTargetError(r);
    }
}

// A fallback named as a host of the inventory is that host's way.
bool resolveFallback(Options& o, QString* error) {
    if (o.fallback.isEmpty() || o.fallback.startsWith(QLatin1String("tcp:")) ||
        o.fallback.startsWith(QLatin1String("serial:"))) {
        return true;
    }
    QList<Target> inventory;
    if (!o.inventory.isEmpty() && !loadInventory(o.inventory, &inventory, error)) {
        return false;
    }
    for (const Target& t : inventory) {
        if (t.name == o.fallback) {
            o.fallbackEndpoint = t.endpoint;
            return true;
        }
    }
    *error = o.inventory.isEmpty()
                 ? QStringLiteral(
                       "--fallback %1: a fallback is tcp:HOST[:PORT], serial:DEVICE or "
                       "a host of an --inventory")
                       .arg(o.fallback)
                 : QStringLiteral("--fallback %1: no such host in %2").arg(o.fallback, o.inventory);
    return false;
}

QString describe(const ChangeRecordState& record) {
    return QStringLiteral("%1 (begun %2, %3%4)")
        .arg(record.header.target, record.header.begun.toLocalTime().toString(Qt::ISODate),
             record.reached(),
             record.locked ? QStringLiteral(", under way in another zorv-cli") : QString());
}

QList<ChangeRecordState> readTheJournal() {
    QStringList unreadable;
    const QList<ChangeRecordState> records = readJournal(journalFolder(), &unreadable);
    for (const QString& path : unreadable) {
        printError(QStringLiteral("%1: a journal record that cannot be read; it is left as it is")
                       .arg(path));
    }
    return records;
}

const ChangeRecordState* recordOf(const QList<ChangeRecordState>& records, const Endpoint& e) {
    const QString key = gatewayKey(e);
    for (const ChangeRecordState& record : records) {
        Endpoint endpoint;
        QString error;
        if (parseEndpoint(record.header.endpoint, &endpoint, &error) &&
            gatewayKey(endpoint) == key) {
            return &record;
        }
    }
    return nullptr;
}

// Says which unfinished changes the journal holds. A command that changes gateways leaves
// out each target whose gateway has one (unless --ignore-journal, and never one that another
// zorv-cli is changing now); those are returned as failed results.
QList<Result> checkJournal(const Options& o, QList<Job>* jobs) {
    const QList<ChangeRecordState> records = readTheJournal();
    if (records.isEmpty()) {
        return {};
    }
    constexpr int kMostNamed = 5;
    QStringList named;
    for (const ChangeRecordState& record : records.mid(0, kMostNamed)) {
        named << describe(record);
    }
    if (records.size() > kMostNamed) {
        named << QStringLiteral("and %1 more").arg(records.size() - kMostNamed);
    }
    printError(QStringLiteral("the journal holds %1 unfinished change%2: %3; zorv-cli recover "
                              "finishes %4")
                   .arg(records.size())
                   .arg(records.size() == 1 ? "" : "s")
                   .arg(named.join(QStringLiteral("; ")))
                   .arg(records.size() == 1 ? "it" : "them"));
    if (o.command != Command::Apply && o.command != Command::Set && o.command != Command::Restart) {
        return {};
    }
    QList<Result> refused;
    QList<Job> kept;
    for (const Job& job : *jobs) {
        const ChangeRecordState* record = recordOf(records, job.target.endpoint);
        if (!record || (o.ignoreJournal && !record->locked)) {
            kept << job;
            continue;
        }
        Result r;
        r.target = job.target.name;
        r.fail(exitcode::Error,
               record->locked
                   ? QStringLiteral("another zorv-cli is changing this gateway now (%1)")
                         .arg(record->path)
                   : QStringLiteral("an unfinished change of this gateway is in the journal: %1; "
                                    "zorv-cli recover finishes it, --ignore-journal changes the "
                                    "gateway all the same\nthe record: %2")
                         .arg(describe(*record), record->path));
        refused << r;
    }
    *jobs = kept;
    return refused;
}

// recover: the targets of the journal's unfinished changes, those of the command line or the
// inventory when given. A record's target takes its login and password the way its run did.
bool collectRecoveries(const Options& o, QList<Target>* targets, QString* error) {
    QList<Target> chosen;
    const bool selected = !o.targets.isEmpty() || !o.inventory.isEmpty();
    if (selected && !collectTargets(o, &chosen, error)) {
        return false;
    }
    // Each inventory the records name is read once: the password source of each of its hosts.
    QMap<QString, QMap<QString, PasswordSource>> inventories;
    for (const ChangeRecordState& record : readTheJournal()) {
        if (record.locked) {
            printError(record.header.target +
                       QStringLiteral(": its change is under way in another zorv-cli; left to it"));
            continue;
        }
        Target t;
        if (!parseEndpoint(record.header.endpoint, &t.endpoint, error)) {
            printError(record.path + QStringLiteral(": ") + *error);
            continue;
        }
        if (selected) {
            bool found = false;
            for (const Target& c : chosen) {
                if (gatewayKey(c.endpoint) == gatewayKey(t.endpoint)) {
                    t = c;
                    found = true;
                }
            }
            if (!found) {
                continue;
            }
        } else {
            t.name = record.header.target;
            t.login = record.header.login;
            const QString& path = record.header.inventory;
            if (!path.isEmpty() && !inventories.contains(path)) {
                QList<Target> hosts;
                QString ignored;
                loadInventory(path, &hosts, &ignored);
                for (const Target& host : hosts) {
                    inventories[path].insert(host.name, host.password);
                }
            }
            t.password = inventories.value(path).value(t.name);
        }
        *targets << t;
    }
    error->clear();
    return true;
}

// Whether a change's save began on the gateway (confirmed or not): the run then ends with
// the code of what became of it, not with the signal's.
bool reachedTheSave(const Result& r) {
    return r.fields.contains(QStringLiteral("saved")) &&
           r.fields.value(QStringLiteral("saved")) != QJsonValue(false);
}

// What the run's summary and its interruption report read of a result once it was reported:
// the script, settings and diff a fleet's results carry would otherwise stay in memory, all
// of them, to the end of the run.
Result summaryOf(const Result& r) {
    Result summary;
    summary.target = r.target;
    summary.ok = r.ok;
    summary.changed = r.changed;
    summary.code = r.code;
    summary.message = r.message;
    if (const auto saved = r.fields.constFind(QStringLiteral("saved"));
        saved != r.fields.constEnd()) {
        summary.fields.insert(saved.key(), saved.value());
    }
    return summary;
}

// What a run leaves beyond each target's output: the git commit of get --git, and what drift
// says of the fleet (its output after the targets', its fix files and its HTML page), and the
// note that says what became of them. False when one of them failed.
bool finishRun(const Options& o, QList<Result>& results, QString* note, QByteArray* fleetOutput) {
    QString error;
    if (o.git && !recordHistory(o.outDir, results, note, &error)) {
        printError(error);
        return false;
    }
    if (o.command != Command::Drift) {
        return true;
    }
    DriftFleet fleet;
    if (!buildDriftFleet(o, results, &fleet, &error)) {
        printError(error);
        return false;
    }
    // JSON keeps one object a target unless the fleet's own output is asked for.
    if (o.json && (!o.fixDir.isEmpty() || !o.historyDir.isEmpty())) {
        *fleetOutput = jsonLine(QJsonObject{{QStringLiteral("fleet"), driftFleetJson(fleet)}});
    } else if (!o.json && (results.size() > 1 || fleet.hasHistory)) {
        const QByteArray text = driftFleetText(fleet);
        *fleetOutput = text.isEmpty() ? text : "== fleet\n" + text;
    }
    if (!o.htmlFile.isEmpty()) {
        if (!writeDriftReport(o.htmlFile, results, driftFleetHtml(fleet), &error)) {
            printError(error);
            return false;
        }
        *note = QStringLiteral("wrote %1").arg(o.htmlFile);
    }
    return true;
}

void printNote(const QString& note) {
    if (!note.isEmpty()) {
        printError(note);
    }
}

// The run's exit code once its commit or page is done: when that failed, the run failed,
// whatever the targets found.
int finishedCode(bool finished, int code) {
    return finished || (code != exitcode::Ok && code != exitcode::Different) ? code
                                                                             : exitcode::Error;
}

// --workers within the memory there is and the files the process may open, and the operator
// told when it is cut.
int boundedWorkers(int asked) {
    const int fits = workersThatFit(asked, availableMemoryKb());
    if (fits < asked) {
        printError(QStringLiteral("--workers %1 would take more memory than is free; %2 at a time")
                       .arg(asked)
                       .arg(fits));
    }
    const qint64 limit = descriptorLimit();
    const int open = workersForDescriptors(fits, limit, openDescriptors());
    if (open < fits) {
        printError(QStringLiteral("--workers %1 would need more open files than this process may "
                                  "hold (ulimit -n %2); %3 at a time")
                       .arg(fits)
                       .arg(limit)
                       .arg(open));
    }
    return open;
}

// After TERM or INT: every target is reported (those never started as failed), and which
// gateways took a save.
int reportInterruption(const Options& o, const QList<Result>& results,
                       const QList<Job>& notStarted) {
    bool anySaved = false;
    bool allOk = notStarted.isEmpty();
    for (const Result& r : results) {
        anySaved = anySaved || reachedTheSave(r);
        allOk = allOk && r.ok;
    }
    for (const Job& job : notStarted) {
        Result r;
        r.target = job.target.name;
        r.fail(exitcode::Error, QStringLiteral("not started: interrupted"));
        report(o, r, true);
    }
    QStringList saved;
    for (const Result& r : results) {
        if (r.fields.value(QStringLiteral("saved")).toBool()) {
            saved << r.target;
        }
    }
    const int signal = interruption();
    print(stderr,
          printable(QStringLiteral("zorv-cli: interrupted (%1): %2 targets finished, %3 not "
                                   "started\nsaved to: %4\n")
                        .arg(QString::fromLatin1(signalName(signal)))
                        .arg(results.size())
                        .arg(notStarted.size())
                        .arg(saved.isEmpty() ? QStringLiteral("none")
                                             : saved.join(QLatin1String(", ")))));
    if (!anySaved) {
        return 128 + signal;
    }
    return allOk ? exitcode::Ok : exitcode::SomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // Each target's link is a descriptor: the soft limit, often 1,024, would cut a fleet short
    // of what the hard limit allows.
    raiseDescriptorLimit();
    // Every target's link has its socket notifiers on the one loop, switched on and off as it
    // connects, reads and queues output: the toolkit's own loop keeps them in a table, where
    // the GLib loop walks a list and wakes itself through a system call for each change.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorv-cli"));
    std::signal(SIGPIPE, SIG_IGN);
    // The process holds passwords from its start to its end.
    keepSecretsOutOfCoreDumps();

    Options o;
    QString error;
    switch (parseOptions(app.arguments().mid(1), &o, &error)) {
        case ParseOutcome::Help:
            print(stdout, helpText());
            return exitcode::Ok;
        case ParseOutcome::Manual:
            print(stdout, manualPage(ZORV_VERSION));
            return exitcode::Ok;
        case ParseOutcome::Version:
            print(stdout, "zorv-cli " + QByteArray(ZORV_VERSION) + "\n");
            return exitcode::Ok;
        case ParseOutcome::Error:
            printError(error);
            return exitcode::Error;
        case ParseOutcome::Run:
            break;
    }

    QString warning;
    if (!loadIdentity(o, &warning, &error)) {
        printError(error);
        return exitcode::Error;
    }
    if (!warning.isEmpty()) {
        printError(QStringLiteral("warning: ") + warning);
    }
    if (o.command == Command::Lint) {
        const Result r = runLint(o);
        reportLint(o, r);
        return exitCodeOf(o, r);
    }
    if (o.command == Command::Keygen || o.command == Command::Reseal) {
        const Result r = o.command == Command::Keygen ? runKeygen(o) : runReseal(o);
        report(o, r, false);
        return exitCodeOf(o, r);
    }

    if (!o.settingsFile.isEmpty() && !readSettingsFile(o.settingsFile, &o.assignments, &error)) {
        printError(error);
        return exitcode::Error;
    }
    if (!openSealedInputs(o, &error)) {
        printError(error);
        return exitcode::Error;
    }
    QList<Target> targets;
    QList<Job> jobs;
    const bool gathered = o.command == Command::Recover ? collectRecoveries(o, &targets, &error)
                                                        : collectTargets(o, &targets, &error);
    if (!gathered || !resolveFallback(o, &error)) {
        printError(error);
        return exitcode::Error;
    }
    if (o.command == Command::Recover && targets.isEmpty()) {
        printNote(QStringLiteral("the journal holds no unfinished change to recover"));
        return exitcode::Ok;
    }
    if (!collectJobs(o, targets, &jobs, &error) || !checkRunOutputs(o, jobs, &error)) {
        printError(error);
        return exitcode::Error;
    }
    // From here on (a prompt for the password is over) HUP, TERM and INT end the run in order.
    catchInterruptions();
    const bool several = jobs.size() > 1 || !o.waves.isEmpty();
    QList<Result> refused =
        o.command == Command::Recover ? QList<Result>() : checkJournal(o, &jobs);
    if (!several && !refused.isEmpty()) {
        report(o, refused.first(), false);
        return refused.first().code;
    }
    if (!o.json) {
        followResultsWith([several](Result& r) { show(r, several); });
    }
    if (several && !o.outFile.isEmpty()) {
        printError(QStringLiteral("-o FILE takes one target; give --out DIR for several"));
        return exitcode::Error;
    }
    if (several && !o.fallback.isEmpty()) {
        printError(QStringLiteral("--fallback is another way to one gateway; give one target"));
        return exitcode::Error;
    }

    if (o.git) {
        QString note;
        if (!prepareHistory(o.outDir, &note, &error)) {
            printError(error);
            return exitcode::Error;
        }
        printNote(note);
    }

    if (!several) {
        // One target runs as a fleet of one, in the same way as many.
        QList<Result> one;
        const QList<Job> notStarted = runWorkers(o, jobs, 1, [&](const Result& r) { one << r; });
        if (one.isEmpty()) {
            return reportInterruption(o, one, notStarted);
        }
        QString note;
        QByteArray fleetOutput;
        const bool finished = finishRun(o, one, &note, &fleetOutput);
        report(o, one.first(), false);
        print(stdout, fleetOutput);
        printNote(note);
        const int code = exitCodeOf(o, one.first());
        if (interruption() != 0 && !reachedTheSave(one.first())) {
            return 128 + interruption();
        }
        return finishedCode(finished, code);
    }

    for (const Result& r : refused) {
        report(o, r, true);
    }
    if (!o.waves.isEmpty()) {
        const int code = runRollout(o, jobs, boundedWorkers(o.workers),
                                    [&](const Result& r) { report(o, r, true); });
        return refused.isEmpty() ? code : exitcode::SomeFailed;
    }

    // The commit's id goes into the results it holds, so they are printed after it.
    QList<Result> results = refused;
    const QList<Job> notStarted =
        runWorkers(o, jobs, boundedWorkers(qMin(o.workers, static_cast<int>(jobs.size()))),
                   [&](const Result& r) {
                       if (!o.git) {
                           report(o, r, true);
                       }
                       // A commit and a drift report are made from the whole results.
                       results << (o.git || o.command == Command::Drift ? r : summaryOf(r));
                   });
    if (interruption() != 0) {
        for (const Result& r : o.git ? results : QList<Result>()) {
            report(o, r, true);
        }
        return reportInterruption(o, results, notStarted);
    }
    QString note;
    QByteArray fleetOutput;
    const bool finished = finishRun(o, results, &note, &fleetOutput);
    for (const Result& r : o.git ? results : QList<Result>()) {
        report(o, r, true);
    }
    print(stdout, fleetOutput);
    printNote(note);
    int failed = 0;
    int changed = 0;
    int code = exitcode::Ok;
    QSet<int> failureCodes;
    QString failures;
    for (const Result& r : results) {
        changed += r.changed ? 1 : 0;
        if (!r.ok) {
            ++failed;
            failureCodes.insert(r.code);
            failures += QStringLiteral("  %1 (%2: %3)\n").arg(r.target).arg(r.code).arg(r.cause());
        } else if (exitCodeOf(o, r) == exitcode::Different) {
            code = exitcode::Different;
        }
    }
    const char* const changes = o.command == Command::Drift ? "drifted"
                                : o.dryRun                  ? "would change"
                                                            : "changed";
    print(stderr, printable(QStringLiteral("zorv-cli: %1 targets: %2 ok, %3 %4, %5 failed\n")
                                .arg(results.size())
                                .arg(results.size() - failed)
                                .arg(changed)
                                .arg(QLatin1String(changes))
                                .arg(failed)));
    if (failed > 0) {
        print(stderr, printable("failed:\n" + failures));
        // Every target failed for one reason (every login refused): the run says which.
        if (failed == results.size() && failureCodes.size() == 1) {
            return *failureCodes.begin();
        }
        return exitcode::SomeFailed;
    }
    return finishedCode(finished, code);
}
