#pragma once

#include <functional>

#include "toolkit/control.h"

// An item of a window's popup menu, reached by its shortcut even while hidden.
class MenuItem : public Control {
public:
    MenuItem(Control* parent, const char* name, int shortcut);
    int shortcut() const { return m_shortcut; }

    std::function<void()> OnClick;

private:
    int m_shortcut;
};
