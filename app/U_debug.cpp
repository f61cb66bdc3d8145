/*
 * Backs the debug window, whose memo also receives the trace lines that the main window appends. A
 * typed line goes out through the main window's session, so F_zorv_config_main must be set before
 * the send or listing button is clicked.
 */
#include "app/U_debug.h"

#include "app/U_zorv_config_main.h"
#include "gateway/protocol_table.h"
#include "gateway/secret_mask.h"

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
    GatewaySession& session = F_zorv_config_main->session();
    session.sendCommand(Edit1.text() + "\r");
    session.Request_Code = RequestCode::Wan;
}

void TF_Debug::Button3Click() {
    const GatewaySession& session = F_zorv_config_main->session();
    const Targv& argv = session.tokenVector();
    const bool login = argv[0] == kLoginWord;
    // The bound is inclusive: a token count of 3 lists argv[0] to argv[3], and the cap keeps the
    // index at kArgvSize - 1 or below.
    const int last = qMin(session.tokenCount(), kArgvSize - 1);
    for (int i = 0; i <= last; ++i) {
        // For a login line the entries from index 2 on appear as kSecretMask; argv[0] and argv[1]
        // stay readable.
        const QByteArray entry = (login && i >= 2) ? kSecretMask : argv[i];
        Display.append("argv[" + QByteArray::number(i) + "] : " + entry);
    }
}
