#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/message_box.h"
#include "protocol/line_tokens.h"
#include "protocol/request_code.h"

// The gateway echoes each tag it is sent: its second start tag asks for the script, its second
// end tag after the script confirms it.
void TF_Connection::beginSave() {
    Start_Tag_Count = 0;
    End_Tag_Count = 0;
    Script_Sent = false;
    Request_Code = RequestCode::Save;
    m_saving = true;
    F_zorv_config_main->BB_Save.setEnabled(false);
    m_silence.start();
    SendGetData("\r");
    SendGetData("write-system\r");
    SendGetData("!START-TAG!\r");
}

void TF_Connection::saveHandshake(const LineTokens& argv) {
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
            endSave();
            messageBox(m.Msg_Save_Complete + "\r" + m.Msg_Restart_To_Apply, "OK",
                       MsgIcon::Information);
        }
    }
}
