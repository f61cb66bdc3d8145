/*
 * Runs the click handler through dispatch if the button is enabled and visible.
 */
#include "platform/button.h"

#include "platform/dispatch.h"

void Button::click() {
    if (!enabled() || !visible() || !OnClick) {
        return;
    }
    dispatch(OnClick);
}
