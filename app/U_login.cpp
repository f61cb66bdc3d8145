#include "app/U_login.h"

#include <utility>

#include "app/U_zorv_config_main.h"
#include "gateway/login_words.h"
#include "runtime/core_dumps.h"
#include "toolkit/message_box.h"

TF_Login* F_Login = nullptr;

TF_Login::TF_Login() : Form("F_Login") {
    setCaption("Login");
    setBounds(0, 0, 203, 104);
    setFrame(Form::FixedDialog, Form::ScreenCentre, true);
    L_Login_ID.setBounds(17, 12, 81, 13);
    L_Login_ID.setCaption("Login ID");
    ED_ID.setBounds(80, 9, 107, 19);
    L_Password.setBounds(17, 37, 87, 13);
    L_Password.setCaption("Password");
    ED_Password.setBounds(80, 34, 107, 19);
    ED_Password.setPassword(true);
    // Four pixels apart and centred together: the design had them overlap by one.
    BB_OK.setBounds(31, 70, 69, 25);
    BB_OK.setCaption("&Ok");
    BB_Cancel.setBounds(104, 70, 69, 25);
    BB_Cancel.setCaption("&Cancel");
    BB_OK.setAccelerator('O');
    BB_Cancel.setAccelerator('C');

    // On a reconnect the fields hold the last login: each selects its text when it gets the
    // focus, so that typing replaces it instead of adding to it.
    ED_ID.setSelectsAllOnFocus(true);
    ED_Password.setSelectsAllOnFocus(true);
    OnShow = [this] { ED_ID.setFocus(); };

    ED_Password.OnKeyPress = [this](char& key) { ED_PasswordKeyPress(key); };
    BB_OK.OnClick = [this] { BB_OKClick(); };
    BB_Cancel.OnClick = [this] { BB_CancelClick(); };
    setCancelButton(&BB_Cancel);
}

void TF_Login::ED_PasswordKeyPress(char& Key) {
    if (Key == '\r') {
        BB_OKClick();
    }
}

void TF_Login::BB_OKClick() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    if (ED_ID.text().isEmpty() || ED_Password.text().isEmpty()) {
        messageBox(m.Msg_Fill_All, "Warning", MsgIcon::Warning);
        return;
    }
    // The ID is tested before the password; the first field that fails gets the focus and its
    // label in the message, and no login is started.
    for (const auto& [field, label] :
         {std::pair{&ED_ID, &L_Login_ID}, {&ED_Password, &L_Password}}) {
        if (!isLoginWord(field->text())) {
            field->setFocus();
            // The message is copied because replace works in place and would otherwise change the
            // main window's own text.
            messageBox(QByteArray(m.Msg_Bad_Value).replace("%1", label->caption()), "Warning",
                       MsgIcon::Warning);
            return;
        }
    }
    // From here the process holds the password, and soon the gateway's own.
    keepSecretsOutOfCoreDumps();
    m.session().startLogin(ED_ID.text(), ED_Password.text());
    m.PageControl1.setFocus();
    m.PageControl1.setActivePage(&m.Tab_LAN);
}

void TF_Login::BB_CancelClick() {
    close();
}
