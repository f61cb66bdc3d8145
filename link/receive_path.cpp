#include <QVarLengthArray>

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/text_codec.h"

namespace {

const QByteArray kMorePrompt = "-- more --";

// Echoes and tags the gateway prints around its status output.
bool isStatusNoise(const QByteArray& trimmed) {
    return trimmed == "!START-TAG!" || trimmed == "!END-TAG!" || trimmed == "get-wan-status" ||
           trimmed == "get-gatekeeper-status";
}

}  // namespace

void TF_Connection::ComPortRxChar(int Count) {
    QVarLengthArray<char, kReceiveBufferSize> buffer(kReceiveBufferSize);
    while (Count > 0) {
        const int n = ComPort.read(buffer.data(), qMin(Count, kReceiveBufferSize));
        if (n <= 0) {
            break;
        }
        receiveBytes(buffer.data(), n, Link::Serial);
        Count -= n;
    }
    statusFollowUp();
}

void TF_Connection::ClientSocketRead() {
    QVarLengthArray<char, kReceiveBufferSize> buffer(kReceiveBufferSize);
    const int n = ClientSocket.receiveBuf(buffer.data(), kReceiveBufferSize);
    if (n > 0) {
        receiveBytes(buffer.data(), n, Link::Tcp);
    }
    statusFollowUp();
}

void TF_Connection::receiveBytes(const char* bytes, int count, Link link) {
    for (int i = 0; i < count; ++i) {
        if (Status_Mode) {
            statusByte(bytes[i], link);
        } else {
            readerByte(bytes[i]);
        }
    }
}

void TF_Connection::readerByte(char b) {
    if (b != ' ' && b != '\0' && b != '\r' && b != '\n') {
        appendToBuffer(b);
    } else if (b == '\r' || b == '\n') {
        storeToken();
        ComPort_Encode_Parsing(argv);
        argc = 0;
        Token_Buffer.clear();
    } else {
        const bool stored = !Token_Buffer.isEmpty();
        storeToken();
        Token_Buffer.clear();
        if (stored && argc < kArgvSize) {
            ++argc;
        }
    }
}

// Tokens past the last entry of the vector are dropped.
void TF_Connection::storeToken() {
    if (argc < kArgvSize) {
        argv[argc] = Token_Buffer;
    }
}

void TF_Connection::appendToBuffer(char b) {
    if (Token_Buffer.size() < kTokenLimit) {
        Token_Buffer.append(b);
    }
}

void TF_Connection::statusByte(char b, Link link) {
    const char end = link == Link::Serial ? '\n' : '\r';
    if (b == end) {
        // Over the serial link the line's CR is still in the buffer, in front of the LF.
        statusLine(link == Link::Serial
                       ? Token_Buffer.chopped(qMin<qsizetype>(1, Token_Buffer.size()))
                       : Token_Buffer);
        Token_Buffer.clear();
    } else if (Token_Buffer == kMorePrompt) {
        Token_Buffer.clear();
    } else if (link == Link::Tcp && b == '\n') {
        return;
    } else {
        appendToBuffer(b);
    }
}

void TF_Connection::statusLine(const QByteArray& line) {
    const QByteArray trimmed = trimControlBytes(line);
    if (trimmed == "System Information") {
        F_zorv_config_main->M_State_Info.append(QByteArray());
    }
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
    Status_Follow_Up = false;
}
