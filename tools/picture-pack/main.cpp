// Turns one of the utility's PNG pictures into the form the program loads without decoding:
// the width and the height as 32-bit numbers, then the rows of premultiplied ARGB32 pixels,
// all in the byte order of the machine that builds (the file never leaves that build).
//
//   picture-pack IN.png OUT

#include <QFile>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture-pack IN.png OUT\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "picture-pack: %s is not a picture\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "picture-pack: cannot write %s\n", argv[2]);
        return 1;
    }
    const quint32 size[2] = {quint32(image.width()), quint32(image.height())};
    bool written = out.write(reinterpret_cast<const char*>(size), sizeof size) == sizeof size;
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    for (int row = 0; written && row < image.height(); ++row) {
        written = out.write(reinterpret_cast<const char*>(image.constScanLine(row)), rowBytes) ==
                  rowBytes;
    }
    if (!written || !out.flush()) {
        std::fprintf(stderr, "picture-pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
