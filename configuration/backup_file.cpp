#include "configuration/backup_file.h"

#include <QDir>
#include <QFileInfo>

#include "configuration/script_file.h"
#include "runtime/output_file.h"
#include "runtime/regular_file.h"

namespace {

const QByteArray kReadLine = "# read ";

QList<QByteArray> withoutReadTime(const QByteArray& contents) {
    QList<QByteArray> lines = contents.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.startsWith(kReadLine); });
    return lines;
}

}  // namespace

bool folderSealsBackups(const QString& dir) {
    return QFileInfo::exists(QDir(dir).filePath(kRecipientsFileName));
}

bool writeBackupFile(const QString& dir, const QString& name, const QByteArray& header,
                     const QList<QByteArray>& script, const SealingKeys& keys,
                     BackupOutcome* outcome, QString* error) {
    BackupOutcome done;
    done.path = dir.isEmpty() ? name : QDir(dir).filePath(name);
    if (!dir.isEmpty() && !QDir().mkpath(dir)) {
        *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    QByteArray unreadable;
    done.hadFile = readRegularFile(done.path, kScriptFileLimit, &done.previous, &unreadable);
    if (!done.hadFile) {
        done.previous.clear();
    }
    QList<QByteArray> lines = script;
    done.sealed = folderSealsBackups(dir.isEmpty() ? QStringLiteral(".") : dir);
    if (done.sealed) {
        QList<QByteArray> recipients;
        if (!readRecipientsFile(QDir(dir).filePath(kRecipientsFileName), &recipients, error)) {
            *error += QStringLiteral("; nothing written");
            return false;
        }
        SealedScript sealed;
        if (!sealScript(script, scriptLinesOf(done.previous), recipients, keys, &sealed, error)) {
            return false;
        }
        lines = sealed.lines;
        done.secrets = sealed.secrets;
        done.notes = sealed.notes;
    }
    const QByteArray contents = header + joinScriptLines(lines);
    if (done.hadFile && withoutReadTime(done.previous) == withoutReadTime(contents)) {
        *outcome = done;
        return true;
    }
    if (!writeOutputFile(done.path, contents, error)) {
        return false;
    }
    done.written = true;
    *outcome = done;
    return true;
}
