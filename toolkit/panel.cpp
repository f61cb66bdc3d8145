#include "toolkit/panel.h"

Panel::Panel(Control* parent, const char* name, Bevel bevel)
    : Control(Kind::Panel, parent, name), m_bevel(bevel) {}
