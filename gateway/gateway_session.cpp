#include "gateway/gateway_session.h"

#include <QMetaMethod>

#include "gateway/protocol_table.h"
#include "gateway/secret_mask.h"
#include "runtime/event_pump.h"
#include "runtime/tick_counter.h"
#include "settings/settings_pages.h"
#include "transport/link_error.h"

GatewaySession::GatewaySession(SettingsPages& pages) : m_pages(pages) {
    m_framer.onLine = [this] { readLine(LineTokens(argv, m_framer.used(), argc + 1)); };
    m_framer.onStatusLine = [this](const QByteArray& line) { statusLine(line); };
    m_framer.onFlood = [this] {
        closeLink();
        fail(SessionFailure::Reason::LineFlood, {}, static_cast<int>(kLineBytes / 1024));
    };
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceLimit);
    connect(&m_silence, &QTimer::timeout, this, [this] { silenceElapsed(); });

    ComPort.setReceiveGate(&m_gate);
    ComPort.OnAfterOpen = [this] {
        emit traceLine("Connected...");
        emit linkOpened(LinkKind::Serial);
    };
    ComPort.OnAfterClose = [this] { afterLinkClosed(ComPort.closeReason()); };
    ComPort.OnRxChar = [this](int count) { receiveWaiting(LinkKind::Serial, count); };

    ClientSocket.setReceiveGate(&m_gate);
    ClientSocket.OnConnect = [this] {
        emit traceLine("Connected...");
        emit linkOpened(LinkKind::Tcp);
    };
    ClientSocket.OnDisconnect = [this] { afterLinkClosed(ClientSocket.closeReason()); };
    ClientSocket.OnRead = [this] { receiveWaiting(LinkKind::Tcp, kReceiveBufferSize); };
    ClientSocket.OnError = [this](int& code) {
        code = 0;
        emit linkActivity();
    };
}

void GatewaySession::fail(SessionFailure::Reason reason, const QByteArray& where, int number) {
    SessionFailure failure{reason, where, number, {}, {}};
    if (reason == SessionFailure::Reason::SerialFailed) {
        failure.systemError = ComPort.lastOpenError();
    }
    emit failed(failure);
}

bool GatewaySession::connectSerial() {
    try {
        ComPort.open();
    } catch (const SerialError&) {
        switch (ComPort.lastOpenFailure()) {
            case SerialPort::OpenFailure::Missing:
                fail(SessionFailure::Reason::SerialMissing, ComPort.port());
                break;
            case SerialPort::OpenFailure::Denied:
                fail(SessionFailure::Reason::SerialDenied, ComPort.port());
                break;
            case SerialPort::OpenFailure::None:
            case SerialPort::OpenFailure::Other:
                fail(SessionFailure::Reason::SerialFailed, ComPort.port());
                break;
        }
        return false;
    }
    m_linkKind = LinkKind::Serial;
    if (Comport_Connected()) {
        return true;
    }
    // No gateway: the port is of no use open.
    ComPort.close();
    fail(SessionFailure::Reason::NoGatewayOnSerial, ComPort.port());
    return false;
}

bool GatewaySession::connectTcp(const QByteArray& host, int port,
                                const std::function<bool()>& cancelled) {
    m_linkKind = LinkKind::Tcp;
    ClientSocket.setAddress(host);
    ClientSocket.setPort(port);
    ClientSocket.open();
    const quint32 start = tickCount();
    for (quint32 passed = 0; ClientSocket.connecting() && !cancelled() && passed < kConnectWaitMs;
         passed = tickCount() - start) {
        waitForEvents(kConnectWaitMs - passed);
    }
    if (cancelled()) {
        return false;
    }
    if (ClientSocket.active()) {
        return true;
    }
    // An attempt that did not end within the wait is given up, so that it cannot open a link
    // behind the operator's back.
    const bool waitedOut = ClientSocket.connecting();
    ClientSocket.close();
    if (waitedOut) {
        fail(SessionFailure::Reason::HostSilent, host, kConnectWaitMs / 1000);
    } else if (ClientSocket.lastFailure() == ClientSocket::Failure::HostNotFound) {
        fail(SessionFailure::Reason::HostNotFound, host);
    } else if (ClientSocket.lastFailure() == ClientSocket::Failure::Refused) {
        fail(SessionFailure::Reason::ConnectionRefused, host, port);
    } else {
        fail(SessionFailure::Reason::NoLink, host, port);
    }
    return false;
}

void GatewaySession::afterLinkClosed(CloseReason reason) {
    emit traceLine("Disconnected...");
    emit linkClosed();
    // What was read belongs to this connection only.
    endRead(false);
    m_readComplete = false;
    // Once the whole script went out, the gateway may have saved it: nobody can say.
    const bool saveUnknown = m_saving && Script_Sent;
    m_saving = false;
    m_silence.stop();
    // Only Disconnect, Restart and Exit close a link on purpose.
    if (reason == CloseReason::Stalled) {
        fail(SessionFailure::Reason::GatewaySilent);
    } else if (reason != CloseReason::Requested) {
        fail(saveUnknown ? SessionFailure::Reason::SaveOutcomeUnknown
                         : SessionFailure::Reason::LinkLost);
    }
}

bool GatewaySession::Comport_Connected() {
    Probe_Reply = false;
    for (const QByteArrayView command : kProbeLeave) {
        sendCommand(command.toByteArray());
    }
    Delay(100);
    for (int i = 0; i < 10; ++i) {
        sendCommand(kProbeEscape.toByteArray());
    }
    for (const QByteArrayView command : kProbeAsk) {
        sendCommand(command.toByteArray());
    }
    Delay(100);
    return Probe_Reply;
}

bool GatewaySession::traceFollowed() const {
    static const QMetaMethod trace = QMetaMethod::fromSignal(&GatewaySession::traceLine);
    return isSignalConnected(trace);
}

void GatewaySession::sendCommand(const QByteArray& command) {
    sendCommandRepeated(command, 1);
}

void GatewaySession::sendCommandRepeated(const QByteArray& command, int times) {
    if (traceFollowed()) {
        const QByteArray line = "Send_Message : " + maskSecretLine(command);
        for (int i = 0; i < times; ++i) {
            emit traceLine(line);
        }
    }
    // Emptying the vector for a command is the same however many follow at once.
    m_framer.clearForCommand();
    sendBytes(command.repeated(times));
}

void GatewaySession::sendScriptLine(const QByteArray& line) {
    sendBytes(line + "\r");
}

void GatewaySession::sendBytes(const QByteArray& bytes) {
    if (byteTap) {
        byteTap(true, bytes);
    }
    m_port->send(bytes);
}

void GatewaySession::closeLink() {
    if (m_linkKind == LinkKind::Serial) {
        ComPort.close();
    } else if (m_linkKind == LinkKind::Tcp) {
        ClientSocket.close();
    }
}

void GatewaySession::endConnection() {
    if (m_linkKind == LinkKind::Serial) {
        sendCommand(kEndSetupCommand.toByteArray());
    }
    closeLink();
}

bool GatewaySession::linkOpen() const {
    return ComPort.connected() || ClientSocket.active();
}

quint64 GatewaySession::bytesReceived() const {
    return ComPort.bytesReceived() + ClientSocket.bytesReceived();
}

void GatewaySession::resetFraming() {
    m_framer.reset();
}

void GatewaySession::resetForConnect() {
    // A flood closed the last link; the framer takes bytes again on the next one.
    if (m_framer.flooded()) {
        m_framer.reset();
    }
    Start_Tag_Count = 0;
    End_Tag_Count = 0;
    m_pages.SG_VoIP_Phone_number.setRowCount(2);
    counters.Voice_Port_Count = 0;
    counters.Pots_Peer_Count = 0;
    counters.Pattern_Count = 0;
    Status_Mode = false;
    Status_Follow_Up = false;
}

void GatewaySession::resetForRead() {
    m_pages.clearForRead();
    counters.Voice_Port_Count = 0;
    counters.Pots_Peer_Count = 0;
    counters.Pattern_Count = 0;
    counters.GK_IP_Found = false;
    counters.SIP_Server_Found = false;
    counters.Call_Agent_Found = false;
}

void GatewaySession::startLogin(const QByteArray& id, const QByteArray& password) {
    resetForRead();
    m_pages.M_State_Info.clear();
    sendCommand(requestRow(RequestCode::Login)->command.toByteArray() + id + " " + password + "\r");
    m_pages.ClearData();
    Request_Code = RequestCode::Login;
    m_modelAccepted = false;
    m_readComplete = false;
    readStepSent(1);
}

void GatewaySession::readStepSent(int step) {
    m_readStep = step;
    m_silence.start();
    emit readProgress(step, kReadSteps);
}

// The read ends with the end of the name servers' answer (`arrived`), or early when it
// cannot go on; it is complete only when it arrived after an accepted model.
void GatewaySession::endRead(bool arrived) {
    const bool finished = arrived && m_readStep == kReadSteps && m_modelAccepted;
    m_readStep = 0;
    if (!m_saving) {
        m_silence.stop();
    }
    emit readStopped();
    if (finished) {
        m_readComplete = true;
        emit readFinished();
    }
}

bool GatewaySession::save() {
    Status_Mode = false;
    if (std::optional<SaveRefusal> refusal = findSaveRefusal(m_pages)) {
        SessionFailure failure{SessionFailure::Reason::SaveRefused, {}, 0, {}, refusal};
        emit failed(failure);
        return false;
    }
    beginSave();
    return true;
}

void GatewaySession::endSave() {
    m_saving = false;
    m_silence.stop();
}

void GatewaySession::restartGateway() {
    Status_Mode = false;
    sendCommand(kRestartCommand.toByteArray());
    closeLink();
}

void GatewaySession::requestStatus() {
    Status_Mode = true;
    Status_Follow_Up = true;
    sendCommand(requestRow(RequestCode::WanStatus)->command.toByteArray());
}

void GatewaySession::silenceElapsed() {
    fail(SessionFailure::Reason::GatewaySilent);
}

void GatewaySession::Delay(quint32 milliseconds) {
    handleEventsFor(milliseconds);
}
