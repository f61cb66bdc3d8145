#pragma once

#include <QByteArray>
#include <QString>

// The windows keep their texts in code page CP949, as the gateway and the language file
// see them; these convert at the edges (the view, Korean literals written in UTF-8).
QString fromCp949(const QByteArray& bytes);
QByteArray toCp949(const QString& text);

// A text written in UTF-8 in the source, as the windows keep it.
inline QByteArray cp949(const char* utf8) {
    return toCp949(QString::fromUtf8(utf8));
}

// Whether the bytes are text that code page CP949 holds as it stands: what typing into a field
// can produce (a byte sequence the code page lacks would change on the way through).
bool isCp949Text(const QByteArray& bytes);

// The text without the bytes 0x00 to 0x20 at either end (blanks and control characters), as
// status lines and language file lines are compared.
QByteArray trimControlBytes(const QByteArray& text);
