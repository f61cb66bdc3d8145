#pragma once

#include <functional>

#include "platform/control.h"

class Button : public Control {
    Q_OBJECT
public:
    Button(Control* parent, const char* name) : Control(Kind::Button, parent, name) {}

    // The operator's click: runs OnClick through the dispatch boundary, only while the
    // button can be pressed.
    void click();

    std::function<void()> OnClick;
};
