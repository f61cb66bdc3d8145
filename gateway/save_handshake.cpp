#include "gateway/gateway_session.h"
#include "gateway/line_tokens.h"
#include "gateway/protocol_table.h"
#include "gateway/request_code.h"

namespace {

// A remark is shown, not kept whole: a gateway may say a lot.
constexpr qsizetype kLongestRemark = 200;

// The line's own words (without the empty entries), joined by single blanks.
QByteArray joinedWords(const LineTokens& tokens) {
    QByteArray line;
    for (int i = 0; i < tokens.ownSize(); ++i) {
        if (!tokens[i].isEmpty()) {
            line += (line.isEmpty() ? "" : " ") + tokens[i];
        }
    }
    return line;
}

}  // namespace

// The gateway echoes each tag it is sent: its second start tag asks for the script, its second
// end tag after the script confirms it.
void GatewaySession::beginSave() {
    Start_Tag_Count = 0;
    End_Tag_Count = 0;
    Script_Sent = false;
    m_scriptLines.clear();
    m_scriptEchoes.clear();
    m_saveRemarks.clear();
    m_saveTagRefused = false;
    Request_Code = RequestCode::Save;
    m_saving = true;
    m_silence.start();
    sendCommand("\r");
    sendCommand(requestRow(RequestCode::Save)->command.toByteArray());
    sendCommand(kStartTag.toByteArray() + "\r");
}

void GatewaySession::saveHandshake(const LineTokens& tokens) {
    if (tokens[0] == kStartTag) {
        if (Start_Tag_Count == 0) {
            Start_Tag_Count = 1;
        } else if (!Script_Sent) {
            // One script per save, however often the gateway repeats its tag.
            sendScript();
            Script_Sent = true;
        }
        return;
    }
    if (!Script_Sent) {
        // End tags that come before the script was sent do not complete anything.
        return;
    }
    if (m_saving) {
        keepSaveRemark(tokens);
    }
    if (tokens[0] == kEndTag) {
        if (End_Tag_Count == 0) {
            End_Tag_Count = 1;
        } else {
            // A bare tag confirms; words after it are the gateway's failure tag.
            m_saveTagRefused = joinedWords(tokens) != kEndTag;
            completeSave();
        }
    }
}

// After the script the gateway is expected to echo its lines and the tags, nothing else;
// whatever else it says may be why it did not take the script. Its wording is not known, so
// anything unexpected counts.
void GatewaySession::keepSaveRemark(const LineTokens& tokens) {
    if (m_saveRemarks.size() >= kMostSaveRemarks) {
        return;
    }
    const QByteArray line = joinedWords(tokens);
    if (line.isEmpty() || line == kEndTag || line == kStartTag || echoesScriptLine(line)) {
        return;
    }
    m_saveRemarks.append(line.size() > kLongestRemark ? line.left(kLongestRemark) + "..." : line);
}

bool GatewaySession::echoesScriptLine(const QByteArray& words) {
    if (m_scriptEchoes.isEmpty()) {
        for (const QByteArray& line : m_scriptLines) {
            m_scriptEchoes.insert(joinedWords(line));
        }
    }
    return m_scriptEchoes.contains(words);
}

void GatewaySession::completeSave() {
    endSave();
    emit saveFinished(m_saveRemarks);
}
