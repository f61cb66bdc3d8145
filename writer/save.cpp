#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/message_box.h"

void TF_zorv_config_main::BB_SaveClick() {
    TF_Connection& c = *F_Connection;
    c.Status_Mode = false;

    const bool fixedOk =
        IP_Add_Check(ED_Static_IP_address.text()) && IP_Add_Check(ED_Static_Netmask.text());
    const bool pppoeOk = !ED_PPPoE_ID.text().isEmpty() && !ED_PPPoE_Password.text().isEmpty();
    bool voipOk = true;
    if (RG_Protocol.itemIndex() == 1) {
        voipOk = IP_Add_Check(ED_SIP_Server_1.text()) && !ED_SIP_Username.text().isEmpty();
    } else if (RG_Protocol.itemIndex() == 2) {
        voipOk = IP_Add_Check(ED_MGCP_CallAgent_1.text());
    }

    struct Check {
        bool passed;
        TabSheet* page;
        const QByteArray* message;
    };
    QList<Check> checks;
    if (RG_Network_type.itemIndex() == 0) {
        checks.append({pppoeOk, &Tab_LAN, &Msg_Setup_PPPoE});
    } else if (RG_Network_type.itemIndex() == 2) {
        checks.append({fixedOk, &Tab_LAN, &Msg_Setup_Static_IP});
    }
    checks.append({voipOk, &Tab_VoIP, &Msg_Setup_VoIP});
    for (const Check& check : checks) {
        if (!check.passed) {
            PageControl1.setActivePage(check.page);
            messageBox(*check.message, "Warning", MsgIcon::Warning);
            return;
        }
    }

    c.Start_Tag_Count = 0;
    c.End_Tag_Count = 0;
    c.Script_Sent = false;
    c.Request_Code = 13;
    c.SendGetData("\r");
    c.SendGetData("write-system\r");
    c.SendGetData("!START-TAG!\r");
}

void TF_Connection::saveHandshake(const Targv& argv) {
    if (argv[0] == "!START-TAG!") {
        if (Start_Tag_Count == 0) {
            Start_Tag_Count = 1;
        } else {
            ComPort_Decode_Parsing();
            Script_Sent = true;
        }
    } else if (argv[0] == "!END-TAG!" && Script_Sent) {
        // End tags that come before the script was sent do not complete anything.
        if (End_Tag_Count == 0) {
            End_Tag_Count = 1;
        } else {
            const TF_zorv_config_main& m = *F_zorv_config_main;
            messageBox(m.Msg_Save_Complete + "\r" + m.Msg_Restart_To_Apply, "OK",
                       MsgIcon::Information);
        }
    }
}
