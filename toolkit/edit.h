#pragma once

#include <functional>

#include "toolkit/control.h"

class Edit : public Control {
public:
    Edit(Control* parent, const char* name) : Control(Kind::Edit, parent, name) {}

    QByteArray text() const { return m_text; }
    void setText(const QByteArray& text);

    bool password() const { return m_password; }
    void setPassword(bool password);

    // An address field: 15 characters, four slots of three digits or blanks with dots at
    // positions 4, 8 and 12. An assigned text is laid into the slots piece by piece.
    bool addressMask() const { return m_addressMask; }
    void setAddressMask(bool addressMask);
    static QByteArray alignToAddress(const QByteArray& text);
    static constexpr int kAddressLength = 15;
    static const QByteArray kEmptyAddress;

    // Whether the focus, however it comes, selects the whole text, so that typing replaces
    // it: an address field always does, another field when asked.
    bool selectsAllOnFocus() const { return m_selectsAllOnFocus || m_addressMask; }
    void setSelectsAllOnFocus(bool selects);

    // A character typed by the operator; the handler may change it, NUL swallows it.
    // Returns the character to insert.
    char keyPress(char key);

    std::function<void(char&)> OnKeyPress;
    // The input focus leaves the field.
    std::function<void()> OnExit;
    void exit();

private:
    QByteArray m_text;
    bool m_password = false;
    bool m_addressMask = false;
    bool m_selectsAllOnFocus = false;
};
