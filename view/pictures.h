#pragma once

#include <QByteArray>
#include <QPixmap>

// The utility's pictures, drawn in code: banners, the cover, the maker's logo, the icon.
QPixmap picture(const QByteArray& name, const QSize& size);
