#include <QVarLengthArray>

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

// How many of the bytes make one piece: all of them, or up to the last line end allowed.
int pieceLength(const char* bytes, int count) {
    int lineEnds = 0;
    for (int i = 0; i < count; ++i) {
        if ((bytes[i] == '\r' || bytes[i] == '\n') &&
            ++lineEnds == GatewaySession::kLineEndsPerPiece) {
            return i + 1;
        }
    }
    return count;
}

}  // namespace

// One receive path for both links: a piece of what is waiting goes to the framer, then the
// status page may ask for its second half.
void GatewaySession::receiveWaiting(LinkKind kind, int count) {
    QVarLengthArray<char, kReceiveBufferSize> buffer(kReceiveBufferSize);
    const int limit = qMin(count, kReceiveBufferSize);
    int n = -1;
    if (kind == LinkKind::Serial) {
        const int waiting = ComPort.peek(buffer.data(), limit);
        n = ComPort.read(buffer.data(), pieceLength(buffer.data(), waiting));
    } else {
        const int waiting = ClientSocket.peekBuf(buffer.data(), limit);
        n = waiting > 0
                ? ClientSocket.receiveBuf(buffer.data(), pieceLength(buffer.data(), waiting))
                : -1;
    }
    if (n > 0) {
        receiveBytes(buffer.data(), n, kind);
    }
    statusFollowUp();
}

void GatewaySession::receiveBytes(const char* bytes, int count, LinkKind kind) {
    if (byteTap) {
        byteTap(false, QByteArray(bytes, count));
    }
    if (m_silence.isActive()) {
        m_silence.start();
    }
    // Over the serial link a status line ends with LF, over TCP with CR.
    const bool serial = kind == LinkKind::Serial;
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
