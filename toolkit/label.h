#pragma once

#include "toolkit/control.h"

class Label : public Control {
public:
    Label(Control* parent, const char* name);

    // Sized to its text by the view, as labels are unless told otherwise: a translated
    // caption longer than the original one is shown whole.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { assign(m_autoSize, autoSize, Aspect::Options); }

    // Whether the text stands in the middle of the label's place instead of at its left.
    bool centred() const { return m_centred; }
    void setCentred(bool centred) { assign(m_centred, centred, Aspect::Options); }

private:
    bool m_autoSize = true;
    bool m_centred = false;
};
