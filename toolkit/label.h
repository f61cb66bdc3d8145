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

    // A value shown after its caption: the values that follow captions in one container stand
    // in one column, just right of the longest of those captions as the view shows them.
    const Label* follows() const { return m_follows; }
    void setFollows(const Label* caption) { assign(m_follows, caption, Aspect::Options); }

private:
    const Label* m_follows = nullptr;
    bool m_autoSize = true;
    bool m_centred = false;
};
