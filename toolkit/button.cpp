/*
 * Drops a click on a hidden, disabled or unassigned button.
 */
#include "toolkit/button.h"

#include "toolkit/dispatch.h"

void Button::click() {
    if (!enabled() || !visible() || !OnClick) {
        return;
    }
    dispatch(OnClick);
}
