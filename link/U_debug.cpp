/*
 * Shows the link's messages, sends a command typed by hand and lists the current tokens, working
 * directly on F_Connection's argv, argc and Request_Code, so F_Connection must exist before
 * Button2 or Button3 is clicked.
 */
#include "link/U_debug.h"

#include "link/U_connection.h"
#include "link/login_mask.h"
#include "protocol/request_code.h"

TF_Debug* F_Debug = nullptr;

TF_Debug::TF_Debug() : Form("F_Debug") {
    setCaption("Debug");
    setBounds(1022, 72, 258, 914);
    setFrame(Form::Sizeable, Form::AtPosition, false);

    Display.setBounds(0, 0, 250, 853);
    Display.setAlign(Control::Align::Client);
    Panel2.setBounds(0, 853, 250, 60);
    Panel2.setAlign(Control::Align::Bottom);
    Edit1.setBounds(4, 6, 161, 21);
    Button2.setBounds(168, 4, 25, 25);
    Button2.setCaption("..");
    Button1.setBounds(196, 4, 50, 25);
    Button1.setCaption("Clear");
    Button3.setBounds(146, 32, 100, 25);
    Button3.setCaption("argv[..] Show");

    Button1.OnClick = [this] { Button1Click(); };
    Button2.OnClick = [this] { Button2Click(); };
    Button3.OnClick = [this] { Button3Click(); };
}

void TF_Debug::Button1Click() {
    Display.clear();
}

void TF_Debug::Button2Click() {
    F_Connection->SendGetData(Edit1.text() + "\r");
    // Set whatever command was typed, since SendGetData leaves Request_Code alone.
    F_Connection->Request_Code = RequestCode::Wan;
}

void TF_Debug::Button3Click() {
    const Targv& argv = F_Connection->argv;
    const bool login = argv[0] == kLoginCommand;
    // argc is itself a valid index, hence the <= below; the bound keeps it inside the array.
    const int last = qMin(F_Connection->argc, kArgvSize - 1);
    for (int i = 0; i <= last; ++i) {
        // In a login line the command and the ID stay readable; entries from argv[2] on show the
        // mask.
        const QByteArray entry = (login && i >= 2) ? kPasswordMask : argv[i];
        Display.append("argv[" + QByteArray::number(i) + "] : " + entry);
    }
}
