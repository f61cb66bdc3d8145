#include "cli/backup_history.h"
#include "runtime/output_file.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "cli/exit_codes.h"
#include "cli/setting_sections.h"
#include "configuration/script_file.h"
#include "configuration/setting_names.h"
#include "gateway/script_reader.h"
#include "runtime/regular_file.h"
#include "settings/settings_pages.h"

namespace {

const QByteArray kReadLine = "# read ";

QList<QByteArray> withoutReadTime(const QByteArray& contents) {
    QList<QByteArray> lines = contents.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.startsWith(kReadLine); });
    return lines;
}

QByteArray headerLine(const QByteArray& contents, const QByteArray& prefix) {
    for (const QByteArray& line : contents.split('\n')) {
        if (line.startsWith(prefix)) {
            return line;
        }
    }
    return {};
}

QByteArray scriptOf(const QByteArray& contents) {
    QByteArray script;
    for (const QByteArray& line : contents.split('\n')) {
        if (!line.trimmed().startsWith('#')) {
            script += line + '\n';
        }
    }
    return script;
}

// The settings of the gateway (in m) against those of the old file, and its header.
QStringList changedSince(const QByteArray& old, const QByteArray& header, SettingsPages& m) {
    QStringList names;
    for (const char* field : {"model", "version"}) {
        const QByteArray prefix = "# " + QByteArray(field) + " ";
        if (headerLine(old, prefix) != headerLine(header, prefix)) {
            names << QLatin1String(field);
        }
    }
    const auto now = currentSettings(m, true);
    readConfigurationScript(m, scriptOf(old));
    for (const QByteArray& name : differingSettings(currentSettings(m, true), now)) {
        names << QString::fromUtf8(name);
    }
    return names;
}

QString gitProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("git"));
}

struct GitOutcome {
    bool ok = false;
    QByteArray out;
    QString error;
};

// One git command on the repository DIR. Nothing of the user's git setup reaches it: no
// GIT_* variable of ours is inherited, the global and system configuration files are
// replaced by none, hooks, signing and line-end conversion are off, and the committer is
// zorv-cli. Whatever it creates is private to the owner (umask 077).
// Every command but init names the repository and its work tree, so that git never looks
// for one in the folders above.
GitOutcome git(const QString& dir, const QStringList& arguments, const QByteArray& input = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys()) {
        if (key.startsWith(QLatin1String("GIT_"))) {
            env.remove(key);
        }
    }
    const QString repository = QDir(dir).absolutePath();
    if (arguments.value(0) != QLatin1String("init")) {
        env.insert(QStringLiteral("GIT_DIR"), repository + QStringLiteral("/.git"));
        env.insert(QStringLiteral("GIT_WORK_TREE"), repository);
    }
    const std::pair<const char*, QString> fixed[] = {
        {"GIT_CONFIG_NOSYSTEM", QStringLiteral("1")},
        {"GIT_CONFIG_GLOBAL", QStringLiteral("/dev/null")},
        {"GIT_CONFIG_SYSTEM", QStringLiteral("/dev/null")},
        {"GIT_AUTHOR_NAME", QStringLiteral("zorv-cli")},
        {"GIT_AUTHOR_EMAIL", QStringLiteral("zorv-cli@localhost")},
        {"GIT_COMMITTER_NAME", QStringLiteral("zorv-cli")},
        {"GIT_COMMITTER_EMAIL", QStringLiteral("zorv-cli@localhost")},
        {"GIT_TERMINAL_PROMPT", QStringLiteral("0")},
        {"LC_ALL", QStringLiteral("C")},
    };
    for (const auto& [name, value] : fixed) {
        env.insert(QLatin1String(name), value);
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(repository);
    process.setProgram(gitProgram());
    process.setArguments(QStringList{"-c", "core.hooksPath=/dev/null", "-c", "commit.gpgSign=false",
                                     "-c", "core.autocrlf=false", "-c", "core.fsmonitor=false",
                                     "-c", "gc.auto=0", "-c", "user.name=zorv-cli", "-c",
                                     "user.email=zorv-cli@localhost"} +
                         arguments);
    process.setChildProcessModifier([] { ::umask(077); });
    GitOutcome outcome;
    process.start();
    if (!process.waitForStarted()) {
        outcome.error = QStringLiteral("cannot run git: %1").arg(process.errorString());
        return outcome;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        outcome.error = QStringLiteral("git %1 did not finish").arg(arguments.value(0));
        return outcome;
    }
    outcome.out = process.readAllStandardOutput();
    outcome.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!outcome.ok) {
        outcome.error = QStringLiteral("git %1 failed in %2: %3")
                            .arg(arguments.value(0), dir,
                                 QString::fromLocal8Bit(process.readAllStandardError().trimmed()));
    }
    return outcome;
}

QStringList nulSeparated(const QByteArray& out) {
    QStringList names;
    for (const QByteArray& name : out.split('\0')) {
        if (!name.isEmpty()) {
            names << QFile::decodeName(name);
        }
    }
    return names;
}

}  // namespace

void keepBackup(const QString& path, const QByteArray& header, const QList<QByteArray>& script,
                SettingsPages& m, Result& r) {
    const QByteArray contents = header + joinScriptLines(script);
    QByteArray old;
    QByteArray unreadable;
    const bool hadFile = readRegularFile(path, kScriptFileLimit, &old, &unreadable);
    r.fields.insert(QStringLiteral("file"), path);
    if (hadFile && withoutReadTime(old) == withoutReadTime(contents)) {
        r.notes << QStringLiteral("unchanged %1").arg(path);
        return;
    }
    const QStringList names = hadFile ? changedSince(old, header, m) : QStringList();
    QString error;
    if (!writeOutputFile(path, contents, &error)) {
        r.fail(exitcode::Error, error);
        return;
    }
    r.changed = true;
    r.fields.insert(QStringLiteral("new"), !hadFile);
    r.fields.insert(QStringLiteral("changed_settings"), QJsonArray::fromStringList(names));
    r.notes << (hadFile ? QStringLiteral("wrote %1 (changed: %2)")
                              .arg(path, names.isEmpty() ? QStringLiteral("the file's lines")
                                                         : names.join(QStringLiteral(", ")))
                        : QStringLiteral("wrote %1 (new)").arg(path));
}

bool prepareHistory(const QString& dir, QString* note, QString* error) {
    if (gitProgram().isEmpty()) {
        *error = QStringLiteral(
            "--git needs the program git on the PATH (on Debian: apt-get install git)");
        return false;
    }
    if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral(".git")))) {
        return true;
    }
    if (QFileInfo::exists(dir) && !QFileInfo(dir).isDir()) {
        *error = QStringLiteral("%1 is not a folder").arg(dir);
        return false;
    }
    const QByteArray path = QFile::encodeName(dir);
    if (!QDir().mkpath(QFileInfo(dir).absolutePath()) ||
        (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) ||
        ::chmod(path.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot make %1 a private folder: %2")
                     .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const GitOutcome init = git(dir, {"init", "-q", "--template=", "--initial-branch=main", "."});
    if (!init.ok) {
        *error = init.error;
        return false;
    }
    *note = QStringLiteral("history: made %1 a git repository (mode 0700)").arg(dir);
    return true;
}

bool recordHistory(const QString& dir, QList<Result>& results, QString* note, QString* error) {
    QMap<QString, int> byFile;
    QStringList failed;
    for (int i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        const QString file = r.fields.value(QStringLiteral("file")).toString();
        if (r.ok && !file.isEmpty()) {
            byFile.insert(QFileInfo(file).fileName(), i);
        } else if (!r.ok) {
            failed << QStringLiteral("%1 (%2: %3)")
                          .arg(r.target)
                          .arg(r.code)
                          .arg(r.message.section(QLatin1Char('\n'), 0, 0));
        }
    }
    const QStringList files = byFile.keys();
    if (files.isEmpty()) {
        *note = QStringLiteral("history: no backup written; no commit");
        return true;
    }
    const GitOutcome tracked = git(dir, QStringList{"ls-files", "-z", "--"} + files);
    const GitOutcome added = git(dir, QStringList{"add", "--"} + files);
    const GitOutcome staged =
        git(dir, QStringList{"diff", "--cached", "--name-only", "-z", "--"} + files);
    for (const GitOutcome* step : {&tracked, &added, &staged}) {
        if (!step->ok) {
            *error = step->error;
            return false;
        }
    }
    const QStringList changed = nulSeparated(staged.out);
    if (changed.isEmpty()) {
        *note = QStringLiteral("history: nothing changed; no commit");
        return true;
    }
    const QStringList known = nulSeparated(tracked.out);
    QByteArray body;
    QStringList gateways;
    for (const QString& file : changed) {
        const Result& r = results[byFile.value(file)];
        const QJsonArray names = r.fields.value(QStringLiteral("changed_settings")).toArray();
        QStringList list;
        for (const QJsonValue& name : names) {
            list << name.toString();
        }
        const QString what = !known.contains(file) ? QStringLiteral("first backup")
                             : list.isEmpty()      ? QStringLiteral("the file's lines changed")
                                                   : list.join(QStringLiteral(", "));
        body += (r.target + ": " + what + "\n").toUtf8();
        gateways << r.target;
    }
    if (!failed.isEmpty()) {
        body += "\nNot read, last backup kept:\n";
        for (const QString& f : failed) {
            body += ("  " + f + "\n").toUtf8();
        }
    }
    const QByteArray subject =
        QStringLiteral("Backup: %1 of %2 gateways changed%3")
            .arg(changed.size())
            .arg(results.size())
            .arg(failed.isEmpty() ? QString() : QStringLiteral(", %1 not read").arg(failed.size()))
            .toUtf8();
    const GitOutcome commit =
        git(dir, QStringList{"commit", "-q", "--no-verify", "-F", "-", "--"} + changed,
            subject + "\n\n" + body);
    const GitOutcome head = commit.ok ? git(dir, {"rev-parse", "HEAD"}) : commit;
    if (!head.ok) {
        *error = head.error;
        return false;
    }
    const QString id = QString::fromLatin1(head.out.trimmed());
    for (const QString& file : changed) {
        results[byFile.value(file)].fields.insert(QStringLiteral("commit"), id);
    }
    *note = QStringLiteral("history: commit %1 in %2: %3")
                .arg(id.left(12), dir, gateways.join(QStringLiteral(", ")));
    return true;
}
