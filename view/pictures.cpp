/*
 * Loads a packed picture from the program's resources and returns it at the size asked for. A
 * resource that is missing or does not unpack ends as a transparent pixmap of that size.
 */
#include "view/pictures.h"

#include <QImage>
#include <QResource>
#include <QString>
#include <cstring>

namespace {

// A packed picture: width and height as two 32-bit numbers, then its premultiplied ARGB32
// rows, in this machine's byte order (tools/picture-pack makes them from view/pictures/).
QImage unpack(const QByteArray& packed) {
    quint32 size[2];
    if (packed.size() < qsizetype(sizeof size)) {
        return {};
    }
    std::memcpy(size, packed.constData(), sizeof size);
    const qsizetype rowBytes = qsizetype(size[0]) * 4;
    // The limits are tested before the length, which must match exactly: a 2 by 3 picture takes 8
    // + 2 * 4 * 3 = 32 bytes.
    if (size[0] == 0 || size[1] == 0 || size[0] > 4096 || size[1] > 4096 ||
        packed.size() != qsizetype(sizeof size) + rowBytes * size[1]) {
        return {};
    }
    QImage image{int(size[0]), int(size[1]), QImage::Format_ARGB32_Premultiplied};
    const char* rows = packed.constData() + sizeof size;
    for (int row = 0; row < image.height(); ++row) {
        // The rows are copied, so the image does not depend on the packed bytes afterwards.
        std::memcpy(image.scanLine(row), rows + row * rowBytes, rowBytes);
    }
    return image;
}

}  // namespace

QPixmap picture(const QByteArray& name, const QSize& size) {
    const QResource resource(QStringLiteral(":/pictures/") + QString::fromLatin1(name));
    const QImage image = resource.isValid() ? unpack(resource.uncompressedData()) : QImage();
    if (image.isNull()) {
        QPixmap blank(size);
        blank.fill(Qt::transparent);
        return blank;
    }
    // Scaling ignores the proportions so that the result fills the size exactly.
    return QPixmap::fromImage(
        image.size() == size ? image
                             : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
