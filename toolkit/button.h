#pragma once

#include <functional>

#include "toolkit/control.h"

class Button : public Control {
public:
    Button(Control* parent, const char* name) : Control(Kind::Button, parent, name) {}

    // The operator's click: runs OnClick through the dispatch boundary, only while the
    // button can be pressed.
    void click();

    // The letter Alt presses the button with, whatever its caption says (a translated
    // caption carries no underlined letter); 0 for none.
    char accelerator() const { return m_accelerator; }
    void setAccelerator(char letter) { assign(m_accelerator, letter, Aspect::Options); }

    std::function<void()> OnClick;

private:
    char m_accelerator = 0;
};
