#pragma once

#include "toolkit/control.h"

// The rectangle of a grid cell; right and bottom are exclusive.
struct CellRect {
    int left, top, right, bottom;
};

// What a cell painter draws on.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual ColorHint brushColor() const = 0;
    virtual void setBrushColor(const ColorHint& color) = 0;
    virtual void setFontColor(const ColorHint& color) = 0;
    virtual void fillRect(const CellRect& rect) = 0;
    virtual int textWidth(const QByteArray& text) = 0;
    virtual void textOut(int x, int y, const QByteArray& text) = 0;
    // The interior filled with the brush, a one-pixel outline in the grid's line pen.
    virtual void rectangle(const CellRect& rect) = 0;
};
