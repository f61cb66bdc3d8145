/*
 * A control with a bevel that is read through bevel() and has no setter.
 */
#pragma once

#include "toolkit/control.h"

class Panel : public Control {
public:
    enum Bevel { Raised, None };
    Panel(Control* parent, const char* name, Bevel bevel = Raised);
    Bevel bevel() const { return m_bevel; }

private:
    Bevel m_bevel;
};
