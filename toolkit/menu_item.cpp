#include "toolkit/menu_item.h"

MenuItem::MenuItem(Control* parent, const char* name, int shortcut)
    : Control(Kind::MenuItem, parent, name), m_shortcut(shortcut) {}
