#include "toolkit/edit.h"

#include "toolkit/dispatch.h"

#include <cstring>

const QByteArray Edit::kEmptyAddress = "   .   .   .   ";

QByteArray Edit::alignToAddress(const QByteArray& text) {
    // Each piece between dots goes into its slot, cut to three characters; missing pieces and
    // what follows a short piece stay blank; a fifth piece and beyond are dropped. A text
    // that leaves every slot blank shares the one empty address.
    char out[kAddressLength];
    std::memcpy(out, kEmptyAddress.constData(), kAddressLength);
    bool blank = true;
    qsizetype start = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const qsizetype dot = text.indexOf('.', start);
        const qsizetype end = dot < 0 ? text.size() : dot;
        const qsizetype length = qMin<qsizetype>(end - start, 3);
        if (length > 0) {
            std::memcpy(out + slot * 4, text.constData() + start, std::size_t(length));
            blank = false;
        }
        if (dot < 0) {
            break;
        }
        start = dot + 1;
    }
    return blank ? kEmptyAddress : QByteArray(out, kAddressLength);
}

void Edit::setText(const QByteArray& text) {
    assign(m_text, m_addressMask ? alignToAddress(text) : text, Aspect::Text);
}

void Edit::setAddressMask(bool addressMask) {
    m_addressMask = addressMask;
    setText(m_text);
    notifyChanged(Aspect::Options);
}

void Edit::setSelectsAllOnFocus(bool selects) {
    assign(m_selectsAllOnFocus, selects, Aspect::Options);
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
