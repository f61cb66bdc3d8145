#pragma once

#include "toolkit/controls.h"

// The debug console: the trace of the traffic, a raw command line and the vector listing.
class TF_Debug : public Form {
    Q_OBJECT
public:
    TF_Debug();

    Memo Display{this, "Display"};
    Panel Panel2{this, "Panel2"};
    Edit Edit1{&Panel2, "Edit1"};
    Button Button2{&Panel2, "Button2"};
    Button Button1{&Panel2, "Button1"};
    Button Button3{&Panel2, "Button3"};

    void Button1Click();
    void Button2Click();
    void Button3Click();
};

extern TF_Debug* F_Debug;
