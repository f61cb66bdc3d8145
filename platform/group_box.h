#pragma once

#include "platform/control.h"

class GroupBox : public Control {
    Q_OBJECT
public:
    GroupBox(Control* parent, const char* name);
};
