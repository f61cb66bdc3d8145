#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "configuration/sealed_script.h"

// Whether a folder asks for its backups to be sealed: it holds .zorv-recipients.
bool folderSealsBackups(const QString& dir);

// What writing a backup did.
struct BackupOutcome {
    QString path;
    bool hadFile = false;  // a file was there before
    bool written = false;  // false: it already held these lines and was left untouched
    bool sealed = false;   // the folder seals its backups
    QByteArray previous;   // the file that was there, as it was
    QList<SealedSecret> secrets;
    QStringList notes;
};

// Writes a gateway's configuration file (the header, then the script's lines) as DIR/NAME,
// the one way every backup is written (get -o / --out, the backups of apply and set, the
// window's backups): the folder is made when missing; the file is private (mode 0600) and
// replaced whole, never through a link. When the folder holds .zorv-recipients, every secret
// of the script is sealed to its recipients, and a secret the file there already holds keeps
// its sealed value (see sealScript). A file whose lines already say the same (all but the
// "# read" time line) is left untouched, so that an unchanged gateway changes nothing. False
// with the reason when the folder's recipients cannot be read or the file cannot be written:
// a folder that asks for sealing never gets a secret in the clear.
bool writeBackupFile(const QString& dir, const QString& name, const QByteArray& header,
                     const QList<QByteArray>& script, const SealingKeys& keys,
                     BackupOutcome* outcome, QString* error);
