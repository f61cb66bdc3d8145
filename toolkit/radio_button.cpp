/*
 * Checks a radio button and clears the others with the same parent. click() reaches setChecked()
 * through dispatch(), and only while the button is enabled and visible.
 */
#include "toolkit/radio_button.h"

#include "toolkit/dispatch.h"

void RadioButton::setChecked(bool checked) {
    if (checked == m_checked) {
        return;
    }
    if (checked && parentControl()) {
        for (Control* sibling : parentControl()->children()) {
            auto* other = dynamic_cast<RadioButton*>(sibling);
            if (other && other != this && other->m_checked) {
                other->m_checked = false;
                other->notifyChanged(Aspect::Value);
            }
        }
    }
    // Set after the siblings are cleared, so that a listener to a sibling's change does not find
    // two checked.
    m_checked = checked;
    notifyChanged(Aspect::Value);
    if (checked && OnClick) {
        OnClick();
    }
}

void RadioButton::click() {
    if (enabled() && visible()) {
        dispatch([this] { setChecked(true); });
    }
}
