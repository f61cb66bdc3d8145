/*
 * Carries out one command against one gateway and gathers everything there is to say about it in a
 * Result: text, diff, JSON fields, notes and failure. runTarget opens the session log and the
 * driver's link, then hands the open driver to TargetRun, whose methods work on the settings the
 * driver has read. A change edits those settings in place, compares the script from before with
 * the script after, and goes on to saveChange only when they differ and it is no dry run. Lint
 * needs no gateway and works on settings of its own. exitCodeOf turns the finished Result into the
 * process's exit code.
 */
#include "cli/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

#include "cli/apply_flow.h"
#include "cli/backup_history.h"
#include "cli/drift.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/interruption.h"
#include "cli/output_paths.h"
#include "cli/script_merge.h"
#include "cli/session_log.h"
#include "configuration/script_file.h"
#include "configuration/setting_names.h"
#include "configuration/unified_diff.h"
#include "gateway/save_checks.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "runtime/output_file.h"
#include "settings/settings_pages.h"

namespace {

// Leaves a line as it is. showDiff passes it to unifiedDiff in the place of maskSecretLine when
// secrets are to be shown.
QByteArray showSecret(const QByteArray& line) {
    return line;
}

QByteArray maskedText(const QList<QByteArray>& lines, bool showSecrets) {
    return joinScriptLines(showSecrets ? lines : maskSecretLines(lines));
}

// Lines of a file quoted in a message: at most this many, each cut and escaped, so that a
// hostile file neither floods the terminal nor writes to it what it would obey.
constexpr int kMostQuotedLines = 10;
// Counted in bytes and without the dots added after a cut: a line of 200 bytes is quoted as its
// first 120 plus "...".
constexpr int kLongestQuote = 120;

QString quotedLine(const QByteArray& text) {
    const QByteArray cut = text.size() > kLongestQuote ? text.left(kLongestQuote) + "..." : text;
    // Escaping comes last, so the cut cannot fall inside an escape sequence; the quote may
    // therefore end up longer than the limit.
    return QString::fromLocal8Bit(escapeBytes(maskSecretLine(cut)));
}

}  // namespace

// Reads a FILE into the settings; the lines nothing takes are the error. A password given
// as <secret> keeps the one the settings have, said in notes; with none to keep it is an
// error too.
bool readIntoSettings(SettingsPages& pages, const QString& path, QString* error,
                      QStringList* notes) {
    ScriptFile file;
    // A file that cannot be read ends here, before any of the settings are touched.
    if (!readScriptFile(path, &file, error)) {
        return false;
    }
    QList<KeptSecret> kept;
    // This writes into pages as it goes. When unplaced lines make the function return false, the
    // lines that were taken may already have changed the settings, so a caller must not send them.
    const QList<UnplacedLine> unplaced = readConfigurationScript(pages, file.script, &kept);
    auto lineOf = [&](int number) { return file.numbers.value(number - 1, number); };
    for (const KeptSecret& k : kept) {
        *notes << QStringLiteral(
                      "%1:%2: <secret> is a mask, not a password: the gateway's %3 "
                      "is kept")
                      .arg(path)
                      .arg(lineOf(k.number))
                      .arg(QString::fromUtf8(k.setting));
    }
    QStringList lines;
    qsizetype unquoted = 0;
    for (const UnplacedLine& u : unplaced) {
        // Lines past the limit are only counted: 13 unplaced lines give 10 quotes and one closing
        // "and 3 more lines".
        if (lines.size() >= kMostQuotedLines) {
            ++unquoted;
            continue;
        }
        lines << QStringLiteral("%1:%2: %3: %4")
                     .arg(path)
                     .arg(lineOf(u.number))
                     .arg(u.maskWithoutValue ? QStringLiteral("<secret> is a mask, not a "
                                                              "password, and there is none to keep")
                                             : QStringLiteral("no setting takes"))
                     .arg(quotedLine(u.text));
    }
    if (unquoted > 0) {
        lines << QStringLiteral("%1: and %2 more lines").arg(path).arg(unquoted);
    }
    // Testing the quotes alone is enough, because unquoted grows only once the list of quotes is
    // full.
    if (lines.isEmpty()) {
        return true;
    }
    *error = lines.join(QLatin1Char('\n'));
    return false;
}

namespace {

QByteArray header(const SettingsPages& m) {
    return scriptFileHeader(m, QDateTime::currentDateTimeUtc());
}

QJsonObject settingsObject(const SettingsPages& m, bool showSecrets) {
    QJsonObject o;
    for (const auto& [name, value] : currentSettings(m, showSecrets)) {
        o.insert(QString::fromUtf8(name), QString::fromLocal8Bit(value));
    }
    return o;
}

// The value `set` reports for a setting now, secrets included.
QByteArray settingValue(const SettingsPages& m, const QByteArray& name) {
    for (const auto& [known, current] : currentSettings(m, true)) {
        if (known == name) {
            return current;
        }
    }
    // An unknown name gives the same answer as a known setting whose value is empty.
    return {};
}

// The settings of `set`, in their order, each taken as it is given or refused: a value the
// settings do not keep, or one the configuration does not carry as the settings before it
// stand, would otherwise end as "no change" without a word. A secret given as its mask keeps
// the gateway's own, said in notes.
bool applyAssignments(SettingsPages& m, const QList<std::pair<QByteArray, QByteArray>>& assignments,
                      QString* error, QStringList* notes) {
    // The script as it stood after the last accepted assignment. Each new one is compared with
    // this and not with the script from the start, so an earlier change cannot hide that a later
    // one had no effect.
    QList<QByteArray> script = configurationScript(m);
    QList<QByteArray> keptSecrets;
    for (const auto& [name, value] : assignments) {
        const QByteArray before = settingValue(m, name);
        QString kept;
        if (!applySetting(m, name, value, error, &kept)) {
            // The first refusal stops the loop. Assignments before it stay in the settings, and
            // the caller reports the error without sending anything.
            return false;
        }
        if (!kept.isEmpty()) {
            *notes << kept;
            keptSecrets << name;
            // The value given was the mask, which is not what the setting now holds, so both
            // comparisons with the given value are skipped for this name.
            continue;
        }
        const QList<QByteArray> now = configurationScript(m);
        // The setting moved but the script did not, so the gateway would never hear of it. A value
        // equal to the one already there passes, since there is nothing to carry.
        if (settingValue(m, name) != before && now == script) {
            *error = QStringLiteral(
                         "%1: the configuration does not carry it as the settings "
                         "stand (give the settings it depends on first)")
                         .arg(QString::fromUtf8(name));
            return false;
        }
        script = now;
    }
    // A second pass after all assignments, because a later one may move an earlier one. The same
    // name given twice with different values ends here too: after a=1 and a=2 the setting holds 2,
    // which is not the 1 of the first pair.
    for (const auto& [name, value] : assignments) {
        if (!keptSecrets.contains(name) && settingValue(m, name) != value) {
            *error = QStringLiteral("%1: not taken as given (another setting decides it)")
                         .arg(QString::fromUtf8(name));
            return false;
        }
    }
    return true;
}

// One command on one open gateway. It keeps references to the options, the target and the result,
// so it must not outlive them; runTarget makes it for a single call.
class TargetRun {
public:
    TargetRun(const Options& o, const Target& t, Result& r) : o(o), t(t), r(r) {}

    void get(GatewayDriver& driver) {
        const SettingsPages& m = driver.main();
        const QList<QByteArray> script = configurationScript(m);
        const QByteArray head = header(m);
        r.fields.insert(QStringLiteral("model"), QString::fromLocal8Bit(m.L_model.caption()));
        r.fields.insert(QStringLiteral("version"), QString::fromLocal8Bit(m.L_version.caption()));
        // Only the JSON report carries the script and every setting: a fleet's run that
        // reports in text would build them for each target for nothing.
        if (o.json) {
            r.fields.insert(QStringLiteral("script"),
                            QString::fromLocal8Bit(maskedText(script, o.showSecrets)));
            r.fields.insert(QStringLiteral("settings"), settingsObject(m, o.showSecrets));
        }
        // A named file wins over a folder, and with neither the script goes to the result's text.
        const QString path = !o.outFile.isEmpty()  ? o.outFile
                             : !o.outDir.isEmpty() ? outputFileOf(o.outDir, t.name)
                                                   : QString();
        if (path.isEmpty()) {
            r.text = head + maskedText(script, o.showSecrets);
            return;
        }
        // A file or a pipe gets the script only after a complete read, since it is meant to
        // restore the gateway. The text shown above is given even when the read was partial.
        if (!driver.readComplete()) {
            r.fail(exitcode::Error, QStringLiteral("the read did not complete; nothing written"));
            return;
        }
        if (path == QLatin1String("-")) {
            // The file itself, for a pipe: it restores the gateway, so its secrets are in it.
            r.text = head + joinScriptLines(script);
            return;
        }
        if (!o.outDir.isEmpty() && !QDir().mkpath(o.outDir)) {
            r.fail(exitcode::Error, QStringLiteral("cannot create %1").arg(o.outDir));
            return;
        }
        keepBackup(path, head, script, driver.main(), r);
    }

    void diff(GatewayDriver& driver) {
        // Taken before the file is read, because the file goes into the same settings that hold
        // the gateway's script. Nothing is saved, so the gateway itself stays as it is.
        const QList<QByteArray> before = configurationScript(driver.main());
        QString error;
        if (!readIntoSettings(driver.main(), o.file, &error, &r.notes)) {
            r.fail(exitcode::Error, error);
            return;
        }
        const QList<QByteArray> after = configurationScript(driver.main());
        showDiff(before, after, o.file.toLocal8Bit());
    }

    void change(GatewayDriver& driver) {
        SettingsPages& m = driver.main();
        // The script, the settings and the file header are all taken now: the edits below work on
        // the same object, and afterwards the gateway's own state could not be told from it.
        const QList<QByteArray> before = configurationScript(m);
        const auto settingsBefore = currentSettings(m, true);
        const QByteArray head = header(m);
        // Puts the default fields in first, so that the early returns below still give a report
        // with all of them.
        startChangeReport(o, r);
        QString error;
        if (o.command == Command::Apply) {
            const bool read = o.merge ? mergeFileIntoSettings(driver.main(), o.file, &error)
                                      : readIntoSettings(driver.main(), o.file, &error, &r.notes);
            if (!read) {
                r.fail(exitcode::Error, error + "\nnothing was sent");
                return;
            }
        } else if (!applyAssignments(m, o.assignments, &error, &r.notes)) {
            r.fail(exitcode::Error, error + "; nothing was sent");
            return;
        }
        // The checks see the settings as a whole after all edits. A refusal also ends a dry run,
        // before any diff is made.
        if (const std::optional<SaveRefusal> refusal = findSaveRefusal(m)) {
            r.fail(exitcode::Error, QStringLiteral("the save checks refuse the settings: %1; "
                                                   "nothing was sent")
                                        .arg(saveRefusalMessage(*refusal)));
            return;
        }
        const QList<QByteArray> after = configurationScript(m);
        r.fields.insert(QStringLiteral("before"),
                        QString::fromLocal8Bit(maskedText(before, o.showSecrets)));
        r.fields.insert(QStringLiteral("after"),
                        QString::fromLocal8Bit(maskedText(after, o.showSecrets)));
        // This also sets r.changed, on which the test for "no change" below depends.
        showDiff(before, after, t.name.toLocal8Bit() + " (new)");
        // Both lists hold the real secrets, so a new password is noticed; only the names of
        // settings go into the report.
        const QStringList names = changedSettingNames(settingsBefore, currentSettings(m, true));
        r.fields.insert(QStringLiteral("changed_settings"), QJsonArray::fromStringList(names));
        // The scripts decide, not the names: a setting that moved without altering the script is
        // listed in changed_settings and still sends nothing.
        if (!r.changed) {
            r.notes << QStringLiteral("no change; nothing sent");
            return;
        }
        if (!names.isEmpty()) {
            r.notes << QStringLiteral("changes: %1").arg(names.join(QStringLiteral(", ")));
        }
        // The dry run stops only here, so it has passed the same checks and shows the same diff as
        // the real change would.
        if (o.dryRun) {
            r.notes << QStringLiteral("dry run; nothing sent");
            return;
        }
        saveChange(driver, o, t, before, after, head, r);
    }

    void status(GatewayDriver& driver) {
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

private:
    void showDiff(const QList<QByteArray>& before, const QList<QByteArray>& after,
                  const QByteArray& toName) {
        // Compared before masking, so a password that differs counts as a change even when the
        // diff hides its value.
        r.changed = before != after;
        r.diff = unifiedDiff(before, after, t.name.toLocal8Bit() + " (gateway)", toName,
                             o.showSecrets ? showSecret : maskSecretLine);
        r.text = r.diff;
    }

    const Options& o;
    const Target& t;
    Result& r;
};

}  // namespace

bool writePrivateFile(const QString& path, const QByteArray& contents, QString* error) {
    return writeOutputFile(path, contents, error);
}

Result runTarget(const Options& o, const Target& t, const QByteArray& login,
                 const QByteArray& password, const QString& sessionLog) {
    QElapsedTimer clock;
    clock.start();
    Result r;
    r.target = t.name;
    SessionLog log;
    if (!sessionLog.isEmpty()) {
        QString error;
        // Without the log that was asked for, the run ends before the gateway is contacted.
        if (!log.open(sessionLog, &error)) {
            r.fail(exitcode::Error, error);
            return r;
        }
        log.setLoginPassword(password);
        log.note("zorv-cli " + o.commandName.toLocal8Bit() + " " + t.endpoint.text().toLocal8Bit());
    }
    {
        // The options give seconds and the driver takes milliseconds: 10 becomes 10000. The driver
        // keeps a pointer to the log, so it lives in an inner block and is gone before
        // log.close().
        GatewayDriver driver({login, password, o.timeout * 1000, log.isOpen() ? &log : nullptr});
        Failure failure;
        QString missing;
        if (!checkSerialDevice(t.endpoint, &missing)) {
            r.fail(exitcode::NoConnection, missing);
        } else if (!driver.open(t.endpoint, &failure)) {
            r.fail(failure.code, failure.message);
        } else {
            TargetRun run(o, t, r);
            switch (o.command) {
                case Command::Get:
                    run.get(driver);
                    break;
                case Command::Diff:
                    run.diff(driver);
                    break;
                case Command::Apply:
                case Command::Set:
                    run.change(driver);
                    break;
                case Command::Status:
                    run.status(driver);
                    break;
                case Command::Drift:
                    runDrift(o, t, driver, r);
                    break;
                case Command::Restart:
                    if (!driver.restart(t.endpoint, o.wait, &failure)) {
                        r.fail(failure.code, failure.message);
                    } else {
                        r.notes << (o.wait ? QStringLiteral("restarted and answering again")
                                           : QStringLiteral("restarting"));
                    }
                    break;
                // Lint works without a gateway, in runLint; the case stands here for a complete
                // switch.
                case Command::Lint:
                    break;
            }
        }
        // A restart without --wait leaves out this explicit close; every other command gets it,
        // even after a failed open.
        if (o.command != Command::Restart || o.wait) {
            driver.close();
        }
    }
    log.close();
    if (o.command == Command::Drift && !r.ok) {
        // A drift run that failed knows neither yes nor no, so the field becomes null instead of
        // false.
        r.fields.insert(QStringLiteral("compliant"), QJsonValue());
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
}

Result runLint(const Options& o) {
    QElapsedTimer clock;
    clock.start();
    Result r;
    r.target = o.file;
    SettingsPages m;
    QString error;
    QStringList problems;
    ScriptFile file;
    // Stops at once at an unreadable file, with that as the only error. The settings are filled by
    // readIntoSettings below, which reads the file itself.
    if (!readScriptFile(o.file, &file, &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    // Offline there is no gateway password to keep; a mask stands for the one it will have.
    for (Edit* secret : {&m.ED_PPPoE_Password, &m.ED_GK_password, &m.ED_SIP_password,
                         &m.ED_auto_upgrade_password}) {
        secret->setText(kSecretMask);
    }
    // Lint goes on after lines that nothing takes, so one run reports them together with a refusal
    // by the save checks.
    if (!readIntoSettings(m, o.file, &error, &r.notes)) {
        problems << error;
    }
    if (const std::optional<SaveRefusal> refusal = findSaveRefusal(m)) {
        problems << QStringLiteral("%1: the save checks refuse it: %2")
                        .arg(o.file, saveRefusalMessage(*refusal));
    }
    if (!problems.isEmpty()) {
        r.fail(exitcode::Error, problems.join(QLatin1Char('\n')));
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
}

int exitCodeOf(const Options& o, const Result& r) {
    if (!r.ok) {
        return r.code;
    }
    // An apply that changed the gateway ends with Ok, while the same apply with --dry-run ends
    // with Different, as diff and drift do. A failed result has returned its own code before this.
    const bool reportsChanges =
        o.command == Command::Diff || o.command == Command::Drift || o.dryRun;
    return r.changed && reportsChanges ? exitcode::Different : exitcode::Ok;
}
