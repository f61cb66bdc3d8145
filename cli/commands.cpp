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

#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/session_log.h"
#include "writer/setting_names.h"
#include "writer/save_checks.h"
#include "writer/script_file.h"
#include "writer/script_reader.h"
#include "writer/script_secrets.h"
#include "writer/script_writer.h"
#include "writer/unified_diff.h"

namespace {

QByteArray showSecret(const QByteArray& line) {
    return line;
}

QByteArray maskedText(const QList<QByteArray>& lines, bool showSecrets) {
    return joinScriptLines(showSecrets ? lines : maskSecretLines(lines));
}

// Reads a FILE into the settings; the lines nothing takes are the error.
bool readIntoSettings(const QString& path, QString* error) {
    ScriptFile file;
    if (!readScriptFile(path, &file, error)) {
        return false;
    }
    const QList<UnplacedLine> unplaced = readConfigurationScript(file.script);
    if (unplaced.isEmpty()) {
        return true;
    }
    QStringList lines;
    for (const UnplacedLine& u : unplaced) {
        const int number = file.numbers.value(u.number - 1, u.number);
        lines << QStringLiteral("%1:%2: no setting takes: %3")
                     .arg(path)
                     .arg(number)
                     .arg(QString::fromLocal8Bit(maskSecretLine(u.text)));
    }
    *error = lines.join(QLatin1Char('\n'));
    return false;
}

QByteArray header(const TF_zorv_config_main& m) {
    return scriptFileHeader(m, QDateTime::currentDateTimeUtc());
}

QJsonObject settingsObject(const TF_zorv_config_main& m, bool showSecrets) {
    QJsonObject o;
    for (const auto& [name, value] : currentSettings(m, showSecrets)) {
        o.insert(QString::fromUtf8(name), QString::fromLocal8Bit(value));
    }
    return o;
}

class TargetRun {
public:
    TargetRun(const Options& o, const Target& t, Result& r) : o(o), t(t), r(r) {}

    void get(GatewayDriver& driver) {
        const TF_zorv_config_main& m = driver.main();
        const QList<QByteArray> script = configurationScript(m);
        const QByteArray head = header(m);
        r.fields.insert(QStringLiteral("model"), QString::fromLocal8Bit(m.L_model.caption()));
        r.fields.insert(QStringLiteral("version"), QString::fromLocal8Bit(m.L_version.caption()));
        r.fields.insert(QStringLiteral("script"),
                        QString::fromLocal8Bit(maskedText(script, o.showSecrets)));
        r.fields.insert(QStringLiteral("settings"), settingsObject(m, o.showSecrets));
        const QString path = !o.outFile.isEmpty() ? o.outFile
                             : !o.outDir.isEmpty()
                                 ? QDir(o.outDir).filePath(fileSafeName(t.name) + ".cfg")
                                 : QString();
        if (path.isEmpty()) {
            r.text = head + maskedText(script, o.showSecrets);
            return;
        }
        if (!driver.readComplete()) {
            r.fail(exitcode::Error, QStringLiteral("the read did not complete; nothing written"));
            return;
        }
        QString error;
        if (!o.outDir.isEmpty() && !QDir().mkpath(o.outDir)) {
            r.fail(exitcode::Error, QStringLiteral("cannot create %1").arg(o.outDir));
            return;
        }
        if (!writePrivateFile(path, head + joinScriptLines(script), &error)) {
            r.fail(exitcode::Error, error);
            return;
        }
        r.fields.insert(QStringLiteral("file"), path);
        r.notes << QStringLiteral("wrote %1").arg(path);
    }

    void diff(GatewayDriver& driver) {
        const QList<QByteArray> before = configurationScript(driver.main());
        QString error;
        if (!readIntoSettings(o.file, &error)) {
            r.fail(exitcode::Error, error);
            return;
        }
        const QList<QByteArray> after = configurationScript(driver.main());
        showDiff(before, after, o.file.toLocal8Bit());
    }

    void change(GatewayDriver& driver) {
        TF_zorv_config_main& m = driver.main();
        const QList<QByteArray> before = configurationScript(m);
        const QByteArray head = header(m);
        QString error;
        if (o.command == Command::Apply) {
            if (!readIntoSettings(o.file, &error)) {
                r.fail(exitcode::Error, error + "\nnothing was sent");
                return;
            }
        } else {
            for (const auto& [name, value] : o.assignments) {
                if (!applySetting(m, name, value, &error)) {
                    r.fail(exitcode::Error, error + "; nothing was sent");
                    return;
                }
            }
        }
        if (const std::optional<SaveRefusal> refusal = findSaveRefusal(m)) {
            r.fail(exitcode::Error, QStringLiteral("the save checks refuse the settings: %1; "
                                                   "nothing was sent")
                                        .arg(QString::fromLocal8Bit(refusal->message)));
            return;
        }
        const QList<QByteArray> after = configurationScript(m);
        r.fields.insert(QStringLiteral("before"),
                        QString::fromLocal8Bit(maskedText(before, o.showSecrets)));
        r.fields.insert(QStringLiteral("after"),
                        QString::fromLocal8Bit(maskedText(after, o.showSecrets)));
        showDiff(before, after, t.name.toLocal8Bit() + " (new)");
        if (!r.changed) {
            r.notes << QStringLiteral("no change; nothing sent");
            return;
        }
        if (o.dryRun) {
            r.notes << QStringLiteral("dry run; nothing sent");
            return;
        }
        if (!o.backupDir.isEmpty()) {
            const QString stamp =
                QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
            const QString path =
                QDir(o.backupDir).filePath(fileSafeName(t.name) + "-" + stamp + ".cfg");
            if (!QDir().mkpath(o.backupDir) ||
                !writePrivateFile(path, head + joinScriptLines(before), &error)) {
                r.fail(exitcode::Error, error.isEmpty()
                                            ? QStringLiteral("cannot create %1").arg(o.backupDir)
                                            : error + "; nothing was sent");
                return;
            }
            r.fields.insert(QStringLiteral("backup"), path);
            r.notes << QStringLiteral("backup %1").arg(path);
        }
        Failure failure;
        if (!driver.save(&failure)) {
            r.fail(failure.code, QStringLiteral("saving: ") + failure.message);
            return;
        }
        // What the gateway kept is what a fresh read reports.
        driver.close();
        if (!driver.open(t.endpoint, &failure)) {
            r.fail(failure.code, QStringLiteral("reading back after the save: ") + failure.message);
            return;
        }
        const QList<QByteArray> kept = configurationScript(driver.main());
        if (kept != after) {
            const QByteArray mismatch =
                unifiedDiff(after, kept, "sent", t.name.toLocal8Bit() + " (read back)",
                            o.showSecrets ? showSecret : maskSecretLine);
            r.fields.insert(QStringLiteral("verify_diff"), QString::fromLocal8Bit(mismatch));
            r.fail(exitcode::VerifyFailed,
                   QStringLiteral("verification failed: the gateway reports other settings than "
                                  "were sent:\n") +
                       QString::fromLocal8Bit(mismatch));
            return;
        }
        r.notes << QStringLiteral("saved and verified");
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
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = QFile::encodeName(info.dir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(QCoreApplication::applicationPid())));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    qsizetype done = 0;
    bool ok = ::fchmod(fd, 0600) == 0;
    while (ok && done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, contents.size() - done);
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temp.constData());
        return false;
    }
    return true;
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
        if (!log.open(sessionLog, &error)) {
            r.fail(exitcode::Error, error);
            return r;
        }
        log.setLoginPassword(password);
        log.note("zorv-cli " + o.commandName.toLocal8Bit() + " " + t.endpoint.text().toLocal8Bit());
    }
    {
        GatewayDriver driver({login, password, o.timeout * 1000, log.isOpen() ? &log : nullptr});
        Failure failure;
        if (!driver.open(t.endpoint, &failure)) {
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
                case Command::Restart:
                    if (!driver.restart(t.endpoint, o.wait, &failure)) {
                        r.fail(failure.code, failure.message);
                    } else {
                        r.notes << (o.wait ? QStringLiteral("restarted and answering again")
                                           : QStringLiteral("restarting"));
                    }
                    break;
                case Command::Lint:
                    break;
            }
        }
        if (o.command != Command::Restart || o.wait) {
            driver.close();
        }
    }
    log.close();
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
}

Result runLint(const Options& o) {
    QElapsedTimer clock;
    clock.start();
    Result r;
    r.target = o.file;
    WindowSet windows;
    useEnglishTexts(*F_zorv_config_main);
    QString error;
    QStringList problems;
    ScriptFile file;
    if (!readScriptFile(o.file, &file, &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    if (!readIntoSettings(o.file, &error)) {
        problems << error;
    }
    if (const std::optional<SaveRefusal> refusal = findSaveRefusal(*F_zorv_config_main)) {
        problems << QStringLiteral("%1: the save checks refuse it: %2")
                        .arg(o.file, QString::fromLocal8Bit(refusal->message));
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
    const bool reportsChanges = o.command == Command::Diff || o.dryRun;
    return r.changed && reportsChanges ? exitcode::Different : exitcode::Ok;
}
