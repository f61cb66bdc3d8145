#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class SettingsPages;

// A configuration script file, as the window's Export and zorv-cli write it: comment lines
// naming the gateway's model, its software version and when it was read, then the script
// with LF line ends. Reading it back ignores the comment lines.

// The largest configuration the gateway holds has 1,024 voice ports, each with a phone
// number: 8 lines a port (its voice-port block and its pots peer), under 200 bytes with
// the longest numbers, about 8,400 lines and 210 KB in all with the rest of the script. A
// script file may be twice that and more (comments, blank lines); past these limits it is
// no configuration and is refused at once, before a line of it is read.
constexpr qint64 kScriptFileLimit = 512 * 1024;
constexpr int kScriptLineLimit = 32 * 1024;

QByteArray scriptFileHeader(const SettingsPages& m, const QDateTime& read);

// What a file's header says: the gateway's model and software version, and when it was read
// (invalid when the file does not say).
struct ScriptFileHeader {
    QByteArray model;
    QByteArray version;
    QDateTime read;
};
ScriptFileHeader readScriptFileHeader(const QByteArray& contents);

QByteArray joinScriptLines(const QList<QByteArray>& lines);

// The lines of a file's contents that are no comments (the header above all): what tells
// two files of one configuration apart.
QList<QByteArray> scriptLinesOf(const QByteArray& contents);

// A file's script without its comment lines, and the file's line number of each line kept;
// what its header says.
struct ScriptFile {
    QByteArray script;
    QList<int> numbers;
    ScriptFileHeader header;
};

// False with one line of explanation when the file cannot be read, is larger than the limits,
// or holds what typing could not (control characters, bytes that are no CP949 text).
bool readScriptFile(const QString& path, ScriptFile* out, QString* error);
