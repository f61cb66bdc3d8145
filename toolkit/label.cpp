#include "toolkit/label.h"

Label::Label(Control* parent, const char* name) : Control(Kind::Label, parent, name) {}
