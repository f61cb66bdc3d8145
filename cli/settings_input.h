#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// NAME=VALUE lines for `set --settings-file FILE` ("-": standard input), so that a value (a
// password) need not stand on a command line, where every local user can read it. Blank
// lines and lines starting with # are skipped; a CR before the line end is dropped. A bad
// line is named by source and line number ("FILE:3: "), except for standard input (an empty
// source), whose lines are often a program's: a misspelt name is refused there in the words
// of the command line.
bool parseSettingLines(const QByteArray& text, const QString& source,
                       QList<std::pair<QByteArray, QByteArray>>* out, QString* error);

// Reads the lines from the file, or from standard input for "-".
bool readSettingsFile(const QString& path, QList<std::pair<QByteArray, QByteArray>>* out,
                      QString* error);
