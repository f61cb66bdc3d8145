#pragma once

#include <functional>

#include "toolkit/control.h"

// A radio button: selecting it clears the radio buttons with the same parent without
// notifying them, then notifies OnClick; clearing notifies nothing.
class RadioButton : public Control {
public:
    RadioButton(Control* parent, const char* name) : Control(Kind::RadioButton, parent, name) {}

    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    void click();

    std::function<void()> OnClick;

private:
    bool m_checked = false;
};
