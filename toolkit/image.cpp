#include "toolkit/image.h"

Image::Image(Control* parent, const char* name, const char* picture)
    : Control(Kind::Image, parent, name), m_picture(picture) {}
