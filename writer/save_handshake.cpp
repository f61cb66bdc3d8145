#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/message_box.h"
#include "protocol/line_tokens.h"
#include "protocol/request_code.h"

namespace {

const QByteArray kStartTag = "!START-TAG!";
const QByteArray kEndTag = "!END-TAG!";
// A remark is shown, not kept whole: a gateway may say a lot.
constexpr qsizetype kLongestRemark = 200;

// The line's own words (without the empty entries), joined by single blanks.
QByteArray joinedWords(const LineTokens& argv) {
    QByteArray line;
    for (int i = 0; i < argv.ownSize(); ++i) {
        if (!argv[i].isEmpty()) {
            line += (line.isEmpty() ? "" : " ") + argv[i];
        }
    }
    return line;
}

}  // namespace

// The gateway echoes each tag it is sent: its second start tag asks for the script, its second
// end tag after the script confirms it.
void TF_Connection::beginSave() {
    Start_Tag_Count = 0;
    End_Tag_Count = 0;
    Script_Sent = false;
    m_scriptEchoes.clear();
    m_saveRemarks.clear();
    Request_Code = RequestCode::Save;
    m_saving = true;
    F_zorv_config_main->BB_Save.setEnabled(false);
    m_silence.start();
    SendGetData("\r");
    SendGetData("write-system\r");
    SendGetData("!START-TAG!\r");
}

void TF_Connection::saveHandshake(const LineTokens& argv) {
    if (argv[0] == kStartTag) {
        if (Start_Tag_Count == 0) {
            Start_Tag_Count = 1;
        } else if (!Script_Sent) {
            // One script per save, however often the gateway repeats its tag.
            ComPort_Decode_Parsing();
            Script_Sent = true;
        }
        return;
    }
    if (!Script_Sent) {
        // End tags that come before the script was sent do not complete anything.
        return;
    }
    if (m_saving) {
        keepSaveRemark(argv);
    }
    if (argv[0] == kEndTag) {
        if (End_Tag_Count == 0) {
            End_Tag_Count = 1;
        } else {
            completeSave();
        }
    }
}

// After the script the gateway is expected to echo its lines and the tags, nothing else;
// whatever else it says may be why it did not take the script. Its wording is not known, so
// anything unexpected counts.
void TF_Connection::keepSaveRemark(const LineTokens& argv) {
    if (m_saveRemarks.size() >= kMostSaveRemarks) {
        return;
    }
    const QByteArray line = joinedWords(argv);
    if (line.isEmpty() || line == kEndTag || line == kStartTag || m_scriptEchoes.contains(line)) {
        return;
    }
    m_saveRemarks.append(line.size() > kLongestRemark ? line.left(kLongestRemark) + "..." : line);
}

void TF_Connection::completeSave() {
    const TF_zorv_config_main& m = *F_zorv_config_main;
    endSave();
    if (!m_saveRemarks.isEmpty()) {
        QByteArray said;
        for (const QByteArray& remark : m_saveRemarks) {
            said += "\r" + remark;
        }
        messageBox(QByteArray(m.Msg_Save_Doubtful).replace("%1", said + "\r"), "Warning",
                   MsgIcon::Warning);
        return;
    }
    messageBox(m.Msg_Save_Complete + "\r" + m.Msg_Restart_To_Apply, "OK", MsgIcon::Information);
}
