#include "link/U_connection.h"

#include "app/U_zorv_config_main.h"
#include "link/U_debug.h"
#include "link/login_mask.h"
#include "platform/event_pump.h"
#include "platform/tick_counter.h"
#include "protocol/line_tokens.h"

TF_Connection* F_Connection = nullptr;

TF_Connection::TF_Connection() : Form("F_Connection") {
    buildDialog();
    m_framer.onLine = [this] { ComPort_Encode_Parsing(LineTokens(argv, m_framer.used())); };
    m_framer.onStatusLine = [this](const QByteArray& line) { statusLine(line); };

    ComPort.setReceiveGate(&m_gate);
    ComPort.OnAfterOpen = [this] { ComPortAfterOpen(); };
    ComPort.OnAfterClose = [this] { ComPortAfterClose(); };
    ComPort.OnRxChar = [this](int count) { ComPortRxChar(count); };

    ClientSocket.setReceiveGate(&m_gate);
    ClientSocket.OnConnect = [this] { ClientSocketConnect(); };
    ClientSocket.OnDisconnect = [this] { ClientSocketDisconnect(); };
    ClientSocket.OnRead = [this] { ClientSocketRead(); };
    ClientSocket.OnError = [this](int& code) { ClientSocketError(code); };
}

void TF_Connection::ComPortAfterOpen() {
    F_Debug->Display.append("Connected...");
    F_zorv_config_main->BB_Connect.hide();
    F_zorv_config_main->BB_Disconnect.show();
}

void TF_Connection::ComPortAfterClose() {
    F_Debug->Display.append("Disconnected...");
    F_zorv_config_main->BB_Restart.setEnabled(false);
    F_zorv_config_main->BB_Save.setEnabled(false);
    F_zorv_config_main->BB_Connect.show();
    F_zorv_config_main->BB_Disconnect.hide();
}

void TF_Connection::ClientSocketConnect() {
    F_Debug->Display.append("Connected...");
    F_zorv_config_main->BB_Save.setEnabled(true);
    F_zorv_config_main->BB_Restart.setEnabled(true);
    F_zorv_config_main->BB_Connect.hide();
    F_zorv_config_main->BB_Disconnect.show();
}

void TF_Connection::ClientSocketDisconnect() {
    ComPortAfterClose();
}

void TF_Connection::ClientSocketError(int& ErrorCode) {
    ErrorCode = 0;
}

bool TF_Connection::Comport_Connected() {
    Probe_Reply = false;
    for (const char* command : {"\r", "\r", "end\r", "exit\r"}) {
        SendGetData(command);
    }
    Delay(100);
    for (int i = 0; i < 10; ++i) {
        SendGetData("\x1b");
    }
    SendGetData("\r");
    SendGetData("?");
    Delay(100);
    return Probe_Reply;
}

void TF_Connection::SendGetData(const QByteArray& command) {
    F_Debug->Display.append("Send_Message : " + maskLoginCommand(command));
    m_framer.clearForCommand();
    sendBytes(command);
}

void TF_Connection::SendPutData(const QByteArray& line) {
    sendBytes(line + "\r");
}

void TF_Connection::sendBytes(const QByteArray& bytes) {
    if (byteTap) {
        byteTap(true, bytes);
    }
    m_port->send(bytes);
}

void TF_Connection::closeLink() {
    if (Link_Type == LinkSerial) {
        ComPort.close();
    } else if (Link_Type == LinkTcp) {
        ClientSocket.close();
    }
}

void TF_Connection::Delay(quint32 milliseconds) {
    const quint32 start = tickCount();
    // Unsigned difference: right across the counter's wrap-around.
    for (quint32 passed = 0; passed < milliseconds; passed = tickCount() - start) {
        waitForEvents(milliseconds - passed);
    }
}
