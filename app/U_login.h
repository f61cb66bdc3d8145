#pragma once

#include "toolkit/controls.h"

// The login dialog: ID and password; OK resets the window's settings and sends the login.
class TF_Login : public Form {
    Q_OBJECT
public:
    TF_Login();

    Label L_Login_ID{this, "L_Login_ID"};
    Edit ED_ID{this, "ED_ID"};
    Label L_Password{this, "L_Password"};
    Edit ED_Password{this, "ED_Password"};
    Button BB_OK{this, "BB_OK"};
    Button BB_Cancel{this, "BB_Cancel"};

    void ED_PasswordKeyPress(char& Key);
    void BB_OKClick();
    void BB_CancelClick();
};

extern TF_Login* F_Login;
