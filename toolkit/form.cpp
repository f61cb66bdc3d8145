#include "toolkit/form.h"

#include "toolkit/button.h"
#include "toolkit/dispatch.h"
#include "toolkit/menu_item.h"

Form::Form(const char* name) : Control(Kind::Form, nullptr, name) {
    setVisible(false);
}

void Form::setFrame(Border border, Placement placement, bool alwaysOnTop) {
    m_border = border;
    m_placement = placement;
    m_alwaysOnTop = alwaysOnTop;
    notifyChanged(Aspect::Options);
}

Button* Form::defaultButton() const {
    for (Button* button : m_defaultButtons) {
        if (button->visible()) {
            return button;
        }
    }
    return nullptr;
}

void Form::setDefaultButtons(const QList<Button*>& buttons) {
    assign(m_defaultButtons, buttons, Aspect::Options);
}

bool Form::shortcut(int code) {
    for (MenuItem* item : descendants<MenuItem>()) {
        if (item->shortcut() == code) {
            if (item->OnClick) {
                dispatch(item->OnClick);
            }
            return true;
        }
    }
    return false;
}

void Form::setVisible(bool visible) {
    const bool showing = visible && !this->visible();
    Control::setVisible(visible);
    if (showing && OnShow) {
        dispatch(OnShow);
    }
}

void Form::close() {
    bool canClose = true;
    if (OnCloseQuery) {
        dispatch([&] { OnCloseQuery(canClose); });
    }
    if (!canClose) {
        return;
    }
    hide();
    if (OnClose) {
        dispatch(OnClose);
    }
}
