#pragma once

#include <QByteArray>
#include <QPixmap>

// The utility's pictures (banners, the cover, the maker's logo, the icon), kept as PNG files
// in view/pictures/ and built into the program; shown at `size`, scaled when it differs.
// An unknown name gives a transparent picture.
QPixmap picture(const QByteArray& name, const QSize& size);
