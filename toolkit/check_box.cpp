/*
 * OnClick runs directly on an assignment, but inside dispatch when a click toggles the box.
 */
#include "toolkit/check_box.h"

#include "toolkit/dispatch.h"

void CheckBox::setChecked(bool checked) {
    if (assign(m_checked, checked, Aspect::Value) && OnClick) {
        OnClick();
    }
}

void CheckBox::click() {
    if (enabled() && visible()) {
        dispatch([this] { setChecked(!m_checked); });
    }
}
