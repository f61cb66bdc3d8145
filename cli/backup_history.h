#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "cli/result.h"

class SealingKeys;
class SettingsPages;

// Keeps a gateway's configuration in its backup file, as get -o / --out do (through
// writeBackupFile: sealed when the folder holds .zorv-recipients). A file whose lines
// already say the same (all but the "# read" time line) is left untouched, so that the file
// and its history change only when the gateway does. Otherwise the file is written and the
// result names the settings that changed since it was last written ("model" and "version"
// for the header; a secret as "<secret, changed>" in notes and commit messages), and its
// diff is the patch from the file's script to the new one, secrets masked unless shown;
// finding them reads the old file into the settings of m.
void keepBackup(const QString& path, const QByteArray& header, const QList<QByteArray>& script,
                bool showSecrets, SettingsPages& m, const SealingKeys& keys, Result& result);

// get --out DIR --git, before any gateway is read: git must be on the PATH, and DIR becomes
// a git repository (mode 0700) when it is not one yet. False with the reason otherwise.
bool prepareHistory(const QString& dir, QString* note, QString* error);

// Commits the backup files the run changed, in one commit whose message names each gateway
// and its changed settings (never a value) and the gateways that could not be read; no
// commit when nothing changed. Each committed result gets the commit's id as "commit".
// Git runs with fixed settings: the user's and the system's git configuration, hooks,
// signing and templates play no part.
bool recordHistory(const QString& dir, QList<Result>& results, QString* note, QString* error);

// Commits the files (their names in DIR) as they are, in one commit with the message, when
// any differs from HEAD's; id is the commit's, empty when nothing changed. After
// prepareHistory, and as recordHistory commits: no filter, attribute or hook of the
// repository plays a part.
bool commitFiles(const QString& dir, const QStringList& files, const QByteArray& message,
                 QString* id, QString* error);

// One git command on the repository DIR, run as every command of the history is (see
// recordHistory): its standard output, or false with the reason.
bool runGit(const QString& dir, const QStringList& arguments, const QByteArray& input,
            QByteArray* out, QString* error);
