#include "gateway/gateway_session.h"
#include "gateway/protocol_table.h"
#include "settings/settings_pages.h"
#include "toolkit/text_codec.h"

namespace {

// Echoes and tags the gateway prints around its status output.
bool isStatusNoise(const QByteArray& trimmed) {
    return trimmed == kStartTag || trimmed == kEndTag ||
           trimmed == requestRow(RequestCode::WanStatus)->echo ||
           trimmed == requestRow(RequestCode::GatekeeperStatus)->echo;
}

}  // namespace

// Every byte from the gateway comes this way, a piece at a time as the link hands it on.
void GatewaySession::receiveBytes(const char* bytes, int count) {
    m_bytesReceived += static_cast<quint64>(count);
    if (byteTap) {
        byteTap(false, QByteArray(bytes, count));
    }
    if (m_silence.isActive()) {
        m_silence.start();
    }
    // Over the serial link a status line ends with LF, over TCP with CR.
    const bool serial = m_link && m_link->kind() == LinkKind::Serial;
    for (int i = 0; i < count; ++i) {
        // The reader may switch the mode between two bytes.
        if (Status_Mode) {
            m_framer.statusByte(bytes[i], serial);
        } else {
            m_framer.readerByte(bytes[i]);
        }
    }
    emit linkActivity();
}

void GatewaySession::statusLine(const QByteArray& line) {
    const QByteArray trimmed = trimControlBytes(line);
    if (trimmed == "System Information") {
        m_pages.M_State_Info.append(QByteArray());
    }
    if (!isStatusNoise(trimmed)) {
        m_pages.M_State_Info.append(line);
    }
}

void GatewaySession::statusFollowUp() {
    if (!Status_Mode || !Status_Follow_Up) {
        return;
    }
    sendCommand(requestRow(RequestCode::GatekeeperStatus)->command.toByteArray());
    sendCommandRepeated(kPagerNext.toByteArray(), 2);
    Status_Follow_Up = false;
}
