#pragma once

#include "toolkit/control.h"

// A picture, named by what it shows; the view draws it.
class Image : public Control {
public:
    Image(Control* parent, const char* name, const char* picture);
    QByteArray picture() const { return m_picture; }

private:
    QByteArray m_picture;
};
