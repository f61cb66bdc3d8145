#pragma once

#include <functional>

#include "toolkit/control.h"

// A check box: notifies OnClick on every change of state, by click or by assignment.
class CheckBox : public Control {
public:
    CheckBox(Control* parent, const char* name) : Control(Kind::CheckBox, parent, name) {}

    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    // The operator's click: toggles.
    void click();

    std::function<void()> OnClick;

private:
    bool m_checked = false;
};
