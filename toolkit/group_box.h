#pragma once

#include "toolkit/control.h"

class GroupBox : public Control {
public:
    GroupBox(Control* parent, const char* name);
};
