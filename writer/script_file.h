#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class TF_zorv_config_main;

// A configuration script file, as the window's Export and zorv-cli write it: comment lines
// naming the gateway's model, its software version and when it was read, then the script
// with LF line ends. Reading it back ignores the comment lines.

// Far beyond any configuration script; a larger file is refused instead of filling memory.
constexpr qint64 kScriptFileLimit = 1024 * 1024;

QByteArray scriptFileHeader(const TF_zorv_config_main& m, const QDateTime& read);

QByteArray joinScriptLines(const QList<QByteArray>& lines);

// A file's script without its comment lines, and the file's line number of each line kept.
struct ScriptFile {
    QByteArray script;
    QList<int> numbers;
};

bool readScriptFile(const QString& path, ScriptFile* out, QString* error);
