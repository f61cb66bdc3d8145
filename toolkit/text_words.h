#pragma once

#include <QByteArray>

// The text without any of its blanks: how an address field's slots become a plain dotted
// address.
inline QByteArray removeBlanks(const QByteArray& text) {
    QByteArray result = text;
    result.replace(' ', "");
    return result;
}

// The text up to the first occurrence of the delimiter (all of it when there is none).
inline QByteArray textBefore(const QByteArray& text, char delimiter) {
    const qsizetype at = text.indexOf(delimiter);
    return at < 0 ? text : text.left(at);
}
