#pragma once

#include <QByteArray>
#include <QString>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

class SettingsPages;

// Runs the command of the options on one target in this process.
Result runTarget(const Options& options, const Target& target, const QByteArray& login,
                 const QByteArray& password, const QString& sessionLog);

// Reads a FILE into the main window's settings; the lines nothing takes are the error. A
// password given as <secret> keeps the one the settings have, said in notes; with none to
// keep it is an error too.
bool readIntoSettings(SettingsPages& pages, const QString& path, QString* error,
                      QStringList* notes);

// lint FILE, offline.
Result runLint(const Options& options);

// The exit code of one target's result for its command.
int exitCodeOf(const Options& options, const Result& result);

// A file that may hold secrets, under the rule of every output (platform/output_file.h):
// written whole under a temporary name, mode 0600, then renamed over a regular file or none;
// false with the reason when it cannot be.
bool writePrivateFile(const QString& path, const QByteArray& contents, QString* error);
