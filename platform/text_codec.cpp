#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString fromCp949(const QByteArray& bytes) {
    QStringDecoder decoder("CP949");
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

QByteArray toCp949(const QString& text) {
    QStringEncoder encoder("CP949");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}
