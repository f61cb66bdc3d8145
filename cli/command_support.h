#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

class SettingsPages;

// What the commands share; no command calls another.

class SealingKeys;

// How reading a FILE treats its sealed values (<sealed:...>): each is opened with the
// identity when it can be; one that cannot is
enum class SealedValues {
    MustOpen,  // an error: a sealed value is never a password (apply, set)
    Compare,   // checked against the settings' own secret, or left out of the comparison
               // when its check cannot tell (diff, drift)
    AsMasks,   // read as the mask <secret> (lint, which says what became of each)
};

// Reads a FILE into the main window's settings; the lines nothing takes are the error. A
// password given as <secret> keeps the one the settings have, said in notes; with none to
// keep it is an error too.
bool readIntoSettings(SettingsPages& pages, const QString& path, const SealingKeys& keys,
                      SealedValues sealed, QString* error, QStringList* notes);

// Where a target's intended configuration is for drift: FILE, or DIR/<target name>.cfg.
QString intendedFileOf(const Options& options, const QString& targetName);

// A script's lines as text, its secrets masked unless shown.
QByteArray maskedText(const QList<QByteArray>& lines, bool showSecrets);

// The header of a configuration script file written now.
QByteArray scriptHeaderNow(const SettingsPages& m);

// The change from the gateway's script to another as the result's diff and text; the
// result is changed when they differ.
void reportDiff(const Options& options, const Target& target, const QList<QByteArray>& before,
                const QList<QByteArray>& after, const QByteArray& toName, Result& result);
