#include "toolkit/group_box.h"

GroupBox::GroupBox(Control* parent, const char* name) : Control(Kind::GroupBox, parent, name) {}
