#pragma once

#include "toolkit/control.h"

// Places a control as a form file would: its bounds and, when given, its caption.
inline void place(Control& c, int left, int top, int width, int height,
                  const QByteArray& caption = {}) {
    c.setBounds(left, top, width, height);
    if (!caption.isNull()) {
        c.setCaption(caption);
    }
}
