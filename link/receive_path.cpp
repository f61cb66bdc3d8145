/*
 * Takes received bytes from the serial port or the TCP socket in pieces, peeking first so that a
 * piece stops at the last line end allowed and the rest stays queued for a later read. Each piece
 * goes to the tap, if one is set, and then byte by byte to the framer. Status lines are appended
 * to the main window's state view, and a pending follow-up request goes out after a read.
 */
#include <QVarLengthArray>

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/text_codec.h"

namespace {

// Echoes and tags the gateway prints around its status output.
bool isStatusNoise(const QByteArray& trimmed) {
    return trimmed == "!START-TAG!" || trimmed == "!END-TAG!" || trimmed == "get-wan-status" ||
           trimmed == "get-gatekeeper-status";
}

// How many of the bytes make one piece: all of them, or up to the last line end allowed.
int pieceLength(const char* bytes, int count) {
    int lineEnds = 0;
    for (int i = 0; i < count; ++i) {
        // CR and LF are counted separately, so one CR LF pair uses up two of the allowed line
        // ends.
        if ((bytes[i] == '\r' || bytes[i] == '\n') &&
            ++lineEnds == TF_Connection::kLineEndsPerPiece) {
            return i + 1;
        }
    }
    return count;
}

}  // namespace

void TF_Connection::ComPortRxChar(int Count) {
    QVarLengthArray<char, kReceiveBufferSize> buffer(kReceiveBufferSize);
    const int waiting = ComPort.peek(buffer.data(), qMin(Count, kReceiveBufferSize));
    const int n = ComPort.read(buffer.data(), pieceLength(buffer.data(), waiting));
    if (n > 0) {
        receiveBytes(buffer.data(), n, Link::Serial);
    }
    statusFollowUp();
}

void TF_Connection::ClientSocketRead() {
    QVarLengthArray<char, kReceiveBufferSize> buffer(kReceiveBufferSize);
    const int waiting = ClientSocket.peekBuf(buffer.data(), kReceiveBufferSize);
    const int n = waiting > 0
                      ? ClientSocket.receiveBuf(buffer.data(), pieceLength(buffer.data(), waiting))
                      : -1;
    if (n > 0) {
        receiveBytes(buffer.data(), n, Link::Tcp);
    }
    statusFollowUp();
}

void TF_Connection::receiveBytes(const char* bytes, int count, Link link) {
    if (byteTap) {
        byteTap(false, QByteArray(bytes, count));
    }
    // Received bytes start a running silence timer over; a stopped one stays stopped.
    if (m_silence.isActive()) {
        m_silence.start();
    }
    const bool serial = link == Link::Serial;
    for (int i = 0; i < count; ++i) {
        // The reader may switch the mode between two bytes.
        if (Status_Mode) {
            m_framer.statusByte(bytes[i], serial);
        } else {
            m_framer.readerByte(bytes[i]);
        }
    }
}

void TF_Connection::statusLine(const QByteArray& line) {
    const QByteArray trimmed = trimControlBytes(line);
    if (trimmed == "System Information") {
        F_zorv_config_main->M_State_Info.append(QByteArray());
    }
    // The comparison uses the trimmed text, but the line is appended with its control bytes still
    // in it.
    if (!isStatusNoise(trimmed)) {
        F_zorv_config_main->M_State_Info.append(line);
    }
}

void TF_Connection::statusFollowUp() {
    if (!Status_Mode || !Status_Follow_Up) {
        return;
    }
    SendGetData("get-gatekeeper-status\r");
    SendGetData(" ");
    SendGetData(" ");
    // Cleared once the request is out, so that later reads do not send it again.
    Status_Follow_Up = false;
}
