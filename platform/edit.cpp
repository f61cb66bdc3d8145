#include "platform/edit.h"

#include "platform/dispatch.h"

const QByteArray Edit::kEmptyAddress = "   .   .   .   ";

QByteArray Edit::alignToAddress(const QByteArray& text) {
    const QList<QByteArray> pieces = text.split('.');
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            out += '.';
        }
        out += pieces.value(i).left(3).leftJustified(3, ' ');
    }
    return out;
}

void Edit::setText(const QByteArray& text) {
    assign(m_text, m_addressMask ? alignToAddress(text) : text, Aspect::Text);
}

void Edit::setAddressMask(bool addressMask) {
    m_addressMask = addressMask;
    setText(m_text);
    notifyChanged(Aspect::Options);
}

void Edit::setPassword(bool password) {
    assign(m_password, password, Aspect::Options);
}

char Edit::keyPress(char key) {
    if (OnKeyPress) {
        dispatch([&] { OnKeyPress(key); });
    }
    return key;
}

void Edit::exit() {
    if (OnExit) {
        dispatch(OnExit);
    }
}
