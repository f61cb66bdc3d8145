#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// NAME=VALUE lines for `set --settings-file FILE` ("-": standard input), so that a value (a
// password) need not stand on a command line, where every local user can read it. Blank
// lines and lines starting with # are skipped; a CR before the line end is dropped.
bool parseSettingLines(const QByteArray& text, QList<std::pair<QByteArray, QByteArray>>* out,
                       QString* error);

// Reads the lines from the file, or from standard input for "-".
bool readSettingsFile(const QString& path, QList<std::pair<QByteArray, QByteArray>>* out,
                      QString* error);
