/*
 * Seals the secrets in a folder's .cfg files to the recipients that the folder names. runReseal
 * reads the recipients and the check key, then has resealed() work out the new contents of each
 * file in memory. Problems from all the files are gathered into one list, and a single entry stops
 * the run before the first write. Only files whose contents changed are written, and with --git
 * they are committed together with the recipients file.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "cli/backup_history.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "configuration/script_file.h"
#include "configuration/sealed_secrets.h"
#include "gateway/secret_mask.h"
#include "runtime/output_file.h"
#include "runtime/regular_file.h"

namespace {

// A file waiting to be written: its full new contents, held until all the files have been worked
// through.
struct Resealed {
    QString path;
    QByteArray contents;
};

// The file with every secret sealed to the recipients: a value sealed to them already is
// kept, others are opened (or taken in the clear) and sealed anew. The lines that cannot be
// are the problems.
QByteArray resealed(const QString& path, const QByteArray& contents,
                    const QList<QByteArray>& recipients, const SealingKeys& keys,
                    const SecretKey& checkKey, QStringList* problems) {
    // Splitting and joining on the newline alone gives back the same bytes, a final newline or
    // carriage returns included, so untouched contents compare equal to what was read.
    QList<QByteArray> lines = contents.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        if (line.trimmed().startsWith('#')) {
            continue;
        }
        // value gives the place of the secret within the line; the text before and after it is
        // carried over unchanged.
        const SecretValue value = findSecretValue(line);
        if (value.kind == SecretKind::None) {
            continue;
        }
        QByteArray secret = line.mid(value.from, value.size);
        if (isSealedValue(secret)) {
            // Leaving such a value byte for byte is what lets runReseal see that a file needs no
            // write.
            if (isSealedTo(secret, recipients)) {
                continue;
            }
            QByteArray opened;
            // The null test comes first so that openSealed is not called without an identity.
            // After a problem the loop goes on, so one run lists every line that needs attention.
            if (keys.identity().isNull() ||
                openSealed(secret, keys.identity(), &opened) != OpenOutcome::Opened) {
                *problems << QStringLiteral("%1:%2: %3")
                                 .arg(path)
                                 .arg(i + 1)
                                 .arg(keys.identity().isNull()
                                          ? QStringLiteral("sealed; reseal needs the identity "
                                                           "(--identity FILE or ZORV_IDENTITY)")
                                          : QStringLiteral("the identity does not open it"));
                continue;
            }
            secret = opened;
        }
        line = line.left(value.from) + sealSecret(secret, recipients, checkKey) +
               line.mid(value.from + value.size);
    }
    return lines.join('\n');
}

}  // namespace

Result runReseal(const Options& o) {
    Result r;
    r.target = o.file;
    const QString dir = o.file;
    QList<QByteArray> recipients;
    QString error;
    // Tested apart from the read below, so that a folder without recipients gets a message of its
    // own.
    if (!QFileInfo(QDir(dir).filePath(kRecipientsFileName)).exists()) {
        r.fail(exitcode::Error,
               QStringLiteral("%1 holds no %2: reseal seals to the recipients it names")
                   .arg(dir, kRecipientsFileName));
        return r;
    }
    if (!readRecipientsFile(QDir(dir).filePath(kRecipientsFileName), &recipients, &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    const SecretKey& checkKey = o.keys.checkKey(true, &error);
    if (checkKey.isNull()) {
        r.fail(exitcode::Error, QStringLiteral("no check key for sealing: %1").arg(error));
        return r;
    }
    // Every file is read and sealed before one is written: a folder is resealed whole or not
    // at all.
    QList<Resealed> changed;
    QStringList problems;
    // Only files directly in the folder are taken, not those in subfolders, and in name order,
    // which fixes the order of the problems, the writes and the commit message.
    for (const QFileInfo& f : QDir(dir).entryInfoList({"*.cfg"}, QDir::Files, QDir::Name)) {
        QByteArray contents;
        QByteArray reason;
        // An unreadable file is a problem like an unopened secret: the others are still examined,
        // but nothing gets written.
        if (!readRegularFile(f.filePath(), kScriptFileLimit, &contents, &reason)) {
            problems << QString::fromLocal8Bit(reason);
            continue;
        }
        const QByteArray sealed =
            resealed(f.filePath(), contents, recipients, o.keys, checkKey, &problems);
        if (sealed != contents) {
            changed.append({f.filePath(), sealed});
        }
    }
    if (!problems.isEmpty()) {
        r.fail(exitcode::Error,
               problems.join(QLatin1Char('\n')) + QStringLiteral("\nnothing was resealed"));
        return r;
    }
    QString note;
    // The history is prepared before the first write, so a failure here leaves the files as they
    // were. With nothing changed there is nothing to commit, and the step is skipped.
    if (o.git && !changed.isEmpty() && !prepareHistory(dir, &note, &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    if (!note.isEmpty()) {
        r.notes << note;
    }
    // Bare file names, since commitFiles is given the folder beside them.
    QStringList names;
    for (const Resealed& file : changed) {
        if (!writeOutputFile(file.path, file.contents, &error)) {
            r.fail(exitcode::Error, error);
            return r;
        }
        names << QFileInfo(file.path).fileName();
    }
    r.changed = !changed.isEmpty();
    r.fields.insert(QStringLiteral("files"), QJsonArray::fromStringList(names));
    r.fields.insert(QStringLiteral("recipients"), static_cast<int>(recipients.size()));
    r.notes << (changed.isEmpty() ? QStringLiteral("every secret in %1 is sealed to its %2 "
                                                   "recipients already; nothing written")
                                        .arg(dir)
                                        .arg(recipients.size())
                                  : QStringLiteral("resealed %1 files to %2 recipients: %3")
                                        .arg(changed.size())
                                        .arg(recipients.size())
                                        .arg(names.join(QStringLiteral(", "))));
    if (!o.git || changed.isEmpty()) {
        return r;
    }
    QString id;
    const QByteArray message = QStringLiteral("Reseal: %1 files to %2 recipients\n\n%3\n")
                                   .arg(changed.size())
                                   .arg(recipients.size())
                                   .arg(names.join(QLatin1Char('\n')))
                                   .toUtf8();
    // The recipients file goes into the same commit, so the history shows which list the files
    // were sealed to.
    if (!commitFiles(dir, names + QStringList{kRecipientsFileName}, message, &id, &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    r.fields.insert(QStringLiteral("commit"), id);
    r.notes << QStringLiteral("history: commit %1 in %2").arg(id.left(12), dir);
    return r;
}
