/*
 * Runs the gateway link, serial or TCP, and tracks the reads and saves made over it. The
 * constructor wires both links' events and the framer's lines to the methods here, and either
 * link's close ends in linkClosed. A read goes from beginRead through readStepSent to endRead; a
 * save ends in endSave. Both share the m_silence timer and m_readComplete, which decides whether
 * Save may be enabled.
 */
#include "link/U_connection.h"

#include "app/U_zorv_config_main.h"
#include "link/U_debug.h"
#include "link/login_mask.h"
#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/tick_counter.h"
#include "protocol/line_tokens.h"

TF_Connection* F_Connection = nullptr;

TF_Connection::TF_Connection() : Form("F_Connection") {
    buildDialog();
    m_framer.onLine = [this] {
        // argc is the index of the last token, not a count: with argc 2 the reader gets three
        // tokens, argv[0] to argv[2].
        ComPort_Encode_Parsing(LineTokens(argv, m_framer.used(), argc + 1));
    };
    m_framer.onStatusLine = [this](const QByteArray& line) { statusLine(line); };
    // Single shot, so one silence brings one warning; each start() begins the full interval again.
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceLimit);
    connect(&m_silence, &QTimer::timeout, this, [this] { silenceElapsed(); });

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
    linkClosed(ComPort.closeReason());
}

void TF_Connection::linkClosed(CloseReason reason) {
    TF_zorv_config_main& m = *F_zorv_config_main;
    F_Debug->Display.append("Disconnected...");
    m.BB_Restart.setEnabled(false);
    m.BB_Save.setEnabled(false);
    m.BB_Connect.show();
    m.BB_Disconnect.hide();
    // What was read belongs to this connection only.
    endRead(false);
    m_readComplete = false;
    // Once the whole script went out, the gateway may have saved it: nobody can say.
    const bool saveUnknown = m_saving && Script_Sent;
    m_saving = false;
    m_silence.stop();
    // Only Disconnect, Restart and Exit close a link on purpose.
    if (reason == CloseReason::Stalled) {
        emit gatewaySilent();
        messageBox(m.Msg_Gateway_Silent, "Warning", MsgIcon::Warning);
    } else if (reason != CloseReason::Requested) {
        emit linkLost();
        messageBox(saveUnknown ? m.Msg_Save_Unknown : m.Msg_Link_Lost, "Warning", MsgIcon::Warning);
    }
}

void TF_Connection::ClientSocketConnect() {
    F_Debug->Display.append("Connected...");
    // Save waits for a complete read of this connection.
    F_zorv_config_main->BB_Restart.setEnabled(true);
    F_zorv_config_main->BB_Connect.hide();
    F_zorv_config_main->BB_Disconnect.show();
}

void TF_Connection::ClientSocketDisconnect() {
    linkClosed(ClientSocket.closeReason());
}

void TF_Connection::ClientSocketError(int& ErrorCode) {
    // Clears the caller's code through the reference; the connection dialog takes the cause of a
    // failed connect from lastFailure() instead.
    ErrorCode = 0;
}

bool TF_Connection::Comport_Connected() {
    // Reset first, so that a reply to an earlier probe does not count. Nothing below sets it: it
    // has to turn true while the two delays let events run.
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
    // Cleared before the bytes go out, so that the clearing cannot touch the answer to this
    // command.
    m_framer.clearForCommand();
    sendBytes(command);
}

// Adds the carriage return itself, which callers of SendGetData must supply, and neither shows the
// line nor clears the framer.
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

void TF_Connection::beginRead() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    m_modelAccepted = false;
    m_readComplete = false;
    m.BB_Save.setEnabled(false);
    m.P_main.show();
    readStepSent(1);
}

void TF_Connection::readStepSent(int step) {
    TF_zorv_config_main& m = *F_zorv_config_main;
    m_readStep = step;
    // Restarts the wait, so the limit runs from this request and not from the start of the read.
    m_silence.start();
    QByteArray progress = m.Msg_Read_Progress;
    progress.replace("%1", QByteArray::number(step)).replace("%2", QByteArray::number(kReadSteps));
    m.L_Read_Progress.setCaption(progress);
    m.L_Read_Progress.show();
    emit readProgress(step, kReadSteps);
}

// The read ends with the end of the name servers' answer (`arrived`), or early when it
// cannot go on; it is complete only when it arrived after an accepted model.
void TF_Connection::endRead(bool arrived) {
    TF_zorv_config_main& m = *F_zorv_config_main;
    // Evaluated before m_readStep is zeroed. An answer ending at step 9, or at step 10 without an
    // accepted model, hides the progress but leaves Save disabled.
    const bool finished = arrived && m_readStep == kReadSteps && m_modelAccepted;
    m_readStep = 0;
    // A running save still needs the timer.
    if (!m_saving) {
        m_silence.stop();
    }
    m.L_Read_Progress.hide();
    if (finished) {
        // Set before readFinished goes out, so a receiver that asks readComplete() gets true.
        m_readComplete = true;
        m.P_main.hide();
        m.BB_Save.setEnabled(true);
        emit readFinished();
    }
}

void TF_Connection::endSave() {
    m_saving = false;
    m_silence.stop();
    // Save comes back only if this connection's read was complete.
    F_zorv_config_main->BB_Save.setEnabled(m_readComplete);
    emit saveFinished();
}

// Only warns: the read or save state stays as it is, so a late answer can still carry on.
void TF_Connection::silenceElapsed() {
    emit gatewaySilent();
    messageBox(F_zorv_config_main->Msg_Gateway_Silent, "Warning", MsgIcon::Warning);
}

// Events are handled during the wait, so link handlers may run before this returns. With a start
// of 0xFFFFFFF0 and a count now of 0x10, passed is 32.
void TF_Connection::Delay(quint32 milliseconds) {
    const quint32 start = tickCount();
    // Unsigned difference: right across the counter's wrap-around.
    for (quint32 passed = 0; passed < milliseconds; passed = tickCount() - start) {
        waitForEvents(milliseconds - passed);
    }
}
