/*
 * Converts between CP949 bytes and QString, with Latin-1 in both directions when the converter is
 * not available, and tests and trims such bytes.
 */
#include "toolkit/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString fromCp949(const QByteArray& bytes) {
    // Opening the converter costs more than converting a line of text; each text is converted
    // afresh all the same.
    static QStringDecoder decoder("CP949");
    if (!decoder.isValid()) {
        return QString::fromLatin1(bytes);
    }
    // The decoder is shared by all calls; a text that ended inside a two-byte character would
    // otherwise spoil the next one.
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray toCp949(const QString& text) {
    QStringEncoder encoder("CP949");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

bool isCp949Text(const QByteArray& bytes) {
    bool ascii = true;
    for (const char b : bytes) {
        ascii = ascii && static_cast<unsigned char>(b) < 0x80;
    }
    return ascii || toCp949(fromCp949(bytes)) == bytes;
}

QByteArray trimControlBytes(const QByteArray& text) {
    // Compared unsigned: where char is signed, the bytes from 0x80 up would be negative and Korean
    // text would be trimmed away.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}
