/*
 * Derives the names of a run's files and checks them against one another before the run. The name
 * builders cut a long target name so that suffix, time stamp or log name still fit within
 * kLongestOutputName. checkRunOutputs first looks for repeated targets, then at the folders, and
 * then hands the paths to one RunFiles, which remembers them and refuses a second claim on the
 * same path. The first check that fails writes the reason to the caller's error and ends the work.
 */
#include "cli/output_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>

#include "configuration/backup_folder.h"
#include "runtime/output_file.h"

namespace {

const QString kScriptSuffix = QStringLiteral(".cfg");
// "-20260102T030405678Z.cfg"
constexpr int kBackupSuffixSize = 24;

// An empty folder name and a folder that does not exist yet both pass; what is refused is an
// existing path that is something other than a folder.
bool checkFolder(const QString& folder, const QString& option, QString* error) {
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.exists() && !info.isDir()) {
        *error = QStringLiteral("%1 %2: not a folder").arg(option, folder);
        return false;
    }
    return true;
}

// The files of one run, each by its absolute path and who uses it for what.
class RunFiles {
public:
    explicit RunFiles(QString* error) : m_error(error) {}

    // A file written by the run (or read by it, for written = false); host names the
    // target it is for, or is empty for a file of the whole run.
    bool claim(const QString& path, const QString& use, const QString& host, bool written) {
        // These two checks are for files the run writes. A file it reads skips them and goes
        // straight to the comparison of paths.
        if (written && QFileInfo(path).fileName().toLocal8Bit().size() > kLongestOutputName) {
            *m_error = QStringLiteral("%1: a file name is at most %2 bytes long")
                           .arg(path)
                           .arg(kLongestOutputName);
            return false;
        }
        if (written && !checkOutputPath(path, m_error)) {
            return false;
        }
        // The key is the absolute path with "." and ".." folded, so that `out/a.cfg` and
        // `./out/../out/a.cfg` collide. The path as given is kept for the message.
        return take(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), path, use, host);
    }

    // A family of files (backups, named by the time), by what their names start with.
    bool claimFamily(const QString& folder, const QString& start, const QString& use,
                     const QString& host) {
        // The time in a backup's name is not known yet, so the start of the name stands for the
        // whole family. Two targets whose starts are equal in the same folder get the same key.
        const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + "/" + start;
        return take(key + QStringLiteral("-*"), QDir(folder).filePath(start + "-*" + kScriptSuffix),
                    use, host);
    }

private:
    struct Claim {
        QString use;
        QString host;
    };

    // The first claim on a key stays as it is. On a second one the message depends on who claims:
    // two different hosts are told to rename one, while anything else names the two uses, as in
    // "-o and --html are the same file".
    bool take(const QString& key, const QString& shown, const QString& use, const QString& host) {
        const auto first = m_claims.constFind(key);
        if (first == m_claims.constEnd()) {
            m_claims.insert(key, {use, host});
            return true;
        }
        if (!first->host.isEmpty() && !host.isEmpty() && first->host != host) {
            *m_error =
                QStringLiteral("hosts %1 and %2 would use the same file %3; rename one of them")
                    .arg(first->host, host, shown);
        } else {
            *m_error = QStringLiteral("%1 and %2 are the same file %3").arg(first->use, use, shown);
        }
        return false;
    }

    QMap<QString, Claim> m_claims;
    QString* m_error;
};

}  // namespace

QString targetFileName(const QString& targetName, int room) {
    const QString safe = fileSafeName(targetName);
    if (safe.size() <= room) {
        return safe;
    }
    // "~" is no character of a safe name: a cut name never equals a whole one.
    const QByteArray digest =
        QCryptographicHash::hash(targetName.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    // The cut name fills the room exactly: with room 235 it keeps 222 characters, then "~" and 12
    // hex digits. The digest is taken over the name as given, not over its safe form, so two names
    // that become equal once made safe still get different digests.
    return safe.left(room - digest.size() - 1) + QLatin1Char('~') + QString::fromLatin1(digest);
}

QString outputFileOf(const QString& folder, const QString& targetName) {
    // The suffix takes 4 of the 239 bytes, which leaves 235 for the target's part.
    return QDir(folder).filePath(
        targetFileName(targetName, kLongestOutputName - static_cast<int>(kScriptSuffix.size())) +
        kScriptSuffix);
}

QString backupFileOf(const QString& folder, const QString& targetName, const QDateTime& when) {
    // UTC with milliseconds makes a stamp of fixed width, whose names sort by time. With "-" and
    // ".cfg" it is 24 characters long: a change of this format must change kBackupSuffixSize too.
    const QString stamp = when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    return QDir(folder).filePath(
        targetFileName(targetName, kLongestOutputName - kBackupSuffixSize) + QLatin1Char('-') +
        stamp + kScriptSuffix);
}

QString defaultBackupDir() {
    return backupFolder();
}

QString sessionLogOf(const QString& log, const QString& targetName) {
    // For a log named run.log the room is 239 - 7 - 1 = 231. The floor of 16 leaves a cut name 3
    // characters, "~" and the digest, however long the log's own name is; a result above the limit
    // is then refused by claim.
    const int room =
        kLongestOutputName - static_cast<int>(QFileInfo(log).fileName().toLocal8Bit().size()) - 1;
    return log + QLatin1Char('.') + targetFileName(targetName, qMax(room, 16));
}

bool checkRunOutputs(const Options& o, const QList<Job>& jobs, QString* error) {
    // Used as a set. The names must differ before the files are claimed, since the results of a
    // run are told apart by target name.
    QMap<QString, bool> named;
    for (const Job& job : jobs) {
        if (named.contains(job.target.name)) {
            *error = QStringLiteral("%1 is named twice; each gateway is worked on once")
                         .arg(job.target.name);
            return false;
        }
        named.insert(job.target.name, true);
    }
    // Every change keeps a backup, in the default folder unless one is named.
    const bool changes = (o.command == Command::Apply || o.command == Command::Set) && !o.dryRun;
    // A dry run gets no default folder, but one named with --backup-dir is still checked below.
    const QString backupDir = !o.backupDir.isEmpty() ? o.backupDir
                              : changes              ? defaultBackupDir()
                                                     : QString();
    if (!checkFolder(o.outDir, QStringLiteral("--out"), error) ||
        !checkFolder(backupDir, QStringLiteral("--backup-dir"), error) ||
        !checkFolder(o.intendedDir, QStringLiteral("--intended"), error) ||
        !checkFolder(o.fixDir, QStringLiteral("--fix-dir"), error)) {
        return false;
    }
    if (!o.historyDir.isEmpty() && !QFileInfo(QDir(o.historyDir).filePath(".git")).isDir()) {
        *error = QStringLiteral("--history %1: not the git repository of get --out DIR --git")
                     .arg(o.historyDir);
        return false;
    }
    RunFiles files(error);
    if (!o.outFile.isEmpty() && o.outFile != QLatin1String("-") &&
        !files.claim(o.outFile, QStringLiteral("-o"), {}, true)) {
        return false;
    }
    if (!o.htmlFile.isEmpty() && !files.claim(o.htmlFile, QStringLiteral("--html"), {}, true)) {
        return false;
    }
    // Other commands use o.file for other things; in a drift it is read, and claiming it keeps -o
    // and --html from being written over it.
    if (!o.file.isEmpty() && o.command == Command::Drift &&
        !files.claim(o.file, QStringLiteral("the intended FILE"), {}, false)) {
        return false;
    }
    for (const Job& job : jobs) {
        const QString& host = job.target.name;
        // While the folder does not exist yet, the path is claimed as if it were read: it is
        // compared with the others, but the checks of an output file are left out.
        if (!o.outDir.isEmpty() &&
            !files.claim(outputFileOf(o.outDir, host), QStringLiteral("--out"), host,
                         QFileInfo(o.outDir).isDir())) {
            return false;
        }
        if (!o.intendedDir.isEmpty() && !files.claim(outputFileOf(o.intendedDir, host),
                                                     QStringLiteral("--intended"), host, false)) {
            return false;
        }
        // The folder was checked above whatever the command is; names in it are claimed just for
        // the two commands that change settings.
        if (!backupDir.isEmpty() && (o.command == Command::Apply || o.command == Command::Set)) {
            if (!files.claimFamily(backupDir,
                                   targetFileName(host, kLongestOutputName - kBackupSuffixSize),
                                   QStringLiteral("--backup-dir"), host)) {
                return false;
            }
        }
        if (!job.sessionLog.isEmpty() &&
            !files.claim(job.sessionLog, QStringLiteral("--session-log"), host, true)) {
            return false;
        }
    }
    return true;
}
