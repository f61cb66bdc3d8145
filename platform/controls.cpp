#include "platform/controls.h"

#include "platform/dispatch.h"

Form::Form(const char* name) : Control(Kind::Form, nullptr, name) {
    setVisible(false);
}

void Form::setFrame(Border border, Placement placement, bool alwaysOnTop) {
    m_border = border;
    m_placement = placement;
    m_alwaysOnTop = alwaysOnTop;
    emit changed();
}

void Form::setDefaultButton(Button* button) {
    assign(m_defaultButton, button);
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

Panel::Panel(Control* parent, const char* name, Bevel bevel)
    : Control(Kind::Panel, parent, name), m_bevel(bevel) {}

void Button::click() {
    if (!enabled() || !visible() || !OnClick) {
        return;
    }
    dispatch(OnClick);
}

void Edit::setText(const QByteArray& text) {
    assign(m_text, text);
}

void Edit::setPassword(bool password) {
    assign(m_password, password);
}

char Edit::keyPress(char key) {
    if (OnKeyPress) {
        dispatch([&] { OnKeyPress(key); });
    }
    return key;
}

QByteArray Memo::text() const {
    return m_lines.join('\n');
}

void Memo::append(const QByteArray& line) {
    m_lines.append(line);
    emit lineAppended(line);
}

void Memo::clear() {
    if (m_lines.isEmpty()) {
        return;
    }
    m_lines.clear();
    emit linesReset();
}

void Memo::setText(const QByteArray& text) {
    m_lines = text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    emit linesReset();
}

void Memo::setReadOnly(bool readOnly) {
    assign(m_readOnly, readOnly);
}
