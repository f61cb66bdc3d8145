#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "cli/result.h"

class SettingsPages;

// Keeps a gateway's configuration in its backup file, as get -o / --out do. A file whose
// lines already say the same (all but the "# read" time line) is left untouched, so that
// the file and its history change only when the gateway does. Otherwise the file is written
// and the result names the settings that changed since it was last written ("model" and
// "version" for the header); finding them reads the old file into the settings of m.
void keepBackup(const QString& path, const QByteArray& header, const QList<QByteArray>& script,
                SettingsPages& m, Result& result);

// get --out DIR --git, before any gateway is read: git must be on the PATH, and DIR becomes
// a git repository (mode 0700) when it is not one yet. False with the reason otherwise.
bool prepareHistory(const QString& dir, QString* note, QString* error);

// Commits the backup files the run changed, in one commit whose message names each gateway
// and its changed settings (never a value) and the gateways that could not be read; no
// commit when nothing changed. Each committed result gets the commit's id as "commit".
// Git runs with fixed settings: the user's and the system's git configuration, hooks,
// signing and templates play no part.
bool recordHistory(const QString& dir, QList<Result>& results, QString* note, QString* error);
