/*
 * Asks for the ID and password and logs in to the gateway over the link the connection dialog has
 * opened. OK empties the main window's fields and the connection's reading counters, sends the
 * login command and then sets Request_Code for its answer. OK leaves the dialog open; in this code
 * only Cancel closes it.
 */
#include "link/U_login.h"

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/message_box.h"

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
    BB_OK.setBounds(35, 70, 69, 25);
    BB_OK.setCaption("&Ok");
    BB_Cancel.setBounds(103, 70, 69, 25);
    BB_Cancel.setCaption("&Cancel");

    ED_Password.OnKeyPress = [this](char& key) { ED_PasswordKeyPress(key); };
    BB_OK.OnClick = [this] { BB_OKClick(); };
    BB_Cancel.OnClick = [this] { BB_CancelClick(); };
}

// Enter in the password field acts as OK; the ID field has no such handler.
void TF_Login::ED_PasswordKeyPress(char& Key) {
    if (Key == '\r') {
        BB_OKClick();
    }
}

void TF_Login::BB_OKClick() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    TF_Connection& c = *F_Connection;
    // Checked before anything is reset, so an incomplete login leaves the settings on screen
    // untouched.
    if (ED_ID.text().isEmpty() || ED_Password.text().isEmpty()) {
        messageBox(m.Msg_Fill_All, "Warning", MsgIcon::Warning);
        return;
    }
    m.SG_VoIP_Phone_number.setRowCount(2);
    // Counters and found flags start afresh, so that nothing counted or found in an earlier read
    // carries over into this one.
    c.Voice_Port_Count = 0;
    c.Pots_Peer_Count = 0;
    c.Pattern_Count = 0;
    c.GK_IP_Found = false;
    c.SIP_Server_Found = false;
    c.Call_Agent_Found = false;
    // Emptied so that a value from an earlier read does not linger in a field the new read leaves
    // alone.
    for (Edit* e : {&m.ED_PPPoE_ID,
                    &m.ED_PPPoE_Password,
                    &m.ED_H323_ID,
                    &m.ED_GK_password,
                    &m.ED_service_http,
                    &m.ED_service_telnet,
                    &m.ED_service_ftp,
                    &m.ED_service_h323,
                    &m.ED_service_sip,
                    &m.ED_service_zorv,
                    &m.ED_server_URL,
                    &m.ED_auto_upgrade_ID,
                    &m.ED_auto_upgrade_password,
                    &m.ED_NUM,
                    &m.ED_service_SNMP,
                    &m.ED_Static_Netmask,
                    &m.ED_Static_router,
                    &m.ED_Static_DNS,
                    &m.ED_Static_IP_address,
                    &m.ED_Gatekeeper_IP,
                    &m.ED_Gatekeeper_IP2,
                    &m.ED_service_TFTP,
                    &m.ED_PPPoE_DNS,
                    &m.ED_PSTN_login,
                    &m.ED_PSTN_password,
                    &m.ED_PSTN_dialing,
                    &m.ED_SIP_Username,
                    &m.ED_SIP_password,
                    &m.ED_SIP_Server_1,
                    &m.ED_SIP_Server_2,
                    &m.ED_MGCP_CallAgent_1,
                    &m.ED_MGCP_CallAgent_2}) {
        e->setText("");
    }
    m.M_State_Info.clear();
    // ID "admin" with password "abc" goes out as "start-login admin abc" and a carriage return,
    // which is added here because SendGetData sends its text unchanged.
    c.SendGetData("start-login " + ED_ID.text() + " " + ED_Password.text() + "\r");
    c.ClearData();
    // SendGetData does not set the request code, so the sender has to.
    c.Request_Code = 7;
    m.PageControl1.setFocus();
    m.PageControl1.setActivePage(&m.Tab_LAN);
}

// Closes the dialog only; the link stays as it is.
void TF_Login::BB_CancelClick() {
    close();
}
