/*
 * A control whose tab has a visible flag of its own, on at first.
 */
#pragma once

#include "toolkit/control.h"

class TabSheet : public Control {
public:
    TabSheet(Control* parent, const char* name) : Control(Kind::TabSheet, parent, name) {}

    bool tabVisible() const { return m_tabVisible; }
    void setTabVisible(bool visible);

private:
    bool m_tabVisible = true;
};
