/*
 * Runs the conversation with one gateway over whichever link is installed: received bytes go to
 * the framer, whose callbacks hand finished lines to readLine or statusLine, and everything sent
 * leaves through sendBytes. Results go out as signals, failures as one failed signal carrying a
 * SessionFailure. A link has to be installed by useLink before it is opened, because its callbacks
 * keep m_linkUp and m_openFailure, from which the outcome of a connect is told. A read and a save
 * share one silence timer, so the end of a read leaves it running while a save is under way.
 */
#include "gateway/gateway_session.h"

#include <QMetaMethod>

#include "gateway/protocol_table.h"
#include "gateway/secret_mask.h"
#include "runtime/event_pump.h"
#include "runtime/tick_counter.h"
#include "settings/settings_pages.h"
#include "transport/serial_link.h"
#include "transport/tcp_link.h"

GatewaySession::GatewaySession(SettingsPages& pages)
    : m_pages(pages), m_serialPort(SerialLink::defaultPortName()) {
    m_framer.onLine = [this] { readLine(LineTokens(argv, m_framer.used(), argc + 1)); };
    m_framer.onStatusLine = [this](const QByteArray& line) { statusLine(line); };
    // The link is told to close before the failure is reported, so whoever handles the signal does
    // not deal with a link still pouring in bytes. The framer stays flooded until resetForConnect
    // resets it.
    m_framer.onFlood = [this] {
        closeLink();
        fail(SessionFailure::Reason::LineFlood, {}, static_cast<int>(kLineBytes / 1024));
    };
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceLimit);
    connect(&m_silence, &QTimer::timeout, this, [this] { silenceElapsed(); });
}

// The callbacks capture this, and m_link is destroyed only after this body, when members declared
// below it, such as m_silence, are already gone. A link that reports its closing while being
// destroyed must find no callback.
GatewaySession::~GatewaySession() {
    if (m_link) {
        m_link->onOpened = nullptr;
        m_link->onReceived = nullptr;
        m_link->onClosed = nullptr;
    }
}

void GatewaySession::fail(SessionFailure::Reason reason, const QByteArray& where, int number) {
    SessionFailure failure{reason, where, number, {}, {}};
    // The system's words come from the link itself, so this failure has to be reported while the
    // link that failed is still installed.
    if (reason == SessionFailure::Reason::SerialFailed && m_link) {
        failure.systemError = m_link->errorText();
    }
    emit failed(failure);
}

void GatewaySession::useLink(std::unique_ptr<Link> link) {
    if (m_link) {
        // The old link may be in the middle of one of its own events: it goes once that is
        // over.
        m_link->close();
        // The callbacks come off only after close(), so a closing reported during that call still
        // passes through linkDown. The gate is taken away as well, because it is a member of the
        // session and the link lives on until its deferred deletion.
        m_link->onOpened = nullptr;
        m_link->onReceived = nullptr;
        m_link->onClosed = nullptr;
        m_link->setReceiveGate(nullptr);
        m_link.release()->deleteLater();
    }
    m_link = std::move(link);
    m_linkUp = false;
    // Without this, the reason an earlier attempt failed could be given for the new one.
    m_openFailure.reset();
    if (!m_link) {
        m_linkKind = LinkKind::None;
        return;
    }
    m_link->setReceiveGate(&m_gate);
    m_link->onOpened = [this] { linkUp(); };
    m_link->onReceived = [this](const char* bytes, int count) {
        receiveBytes(bytes, count);
        statusFollowUp();
    };
    m_link->onClosed = [this](CloseReason reason) { linkDown(reason); };
    // A link that is open already will not report its opening, so its state is taken over here,
    // without a linkOpened signal. If m_linkUp stayed false, linkDown would take its later closing
    // for a failed connect.
    if (m_link->isOpen()) {
        m_linkUp = true;
        m_linkKind = m_link->kind();
    }
}

void GatewaySession::linkUp() {
    m_linkUp = true;
    m_linkKind = m_link->kind();
    emit traceLine("Connected...");
    emit linkOpened(m_linkKind);
}

void GatewaySession::linkDown(CloseReason reason) {
    if (!m_linkUp) {
        // It never opened: the connect says why.
        m_openFailure = reason;
        emit linkActivity();
        return;
    }
    // Cleared before any signal goes out, so that a second closing reported from within a handler
    // does not count as another lost link.
    m_linkUp = false;
    afterLinkClosed(reason);
}

bool GatewaySession::connectSerial() {
    useLink(std::make_unique<SerialLink>(m_serialPort));
    m_link->open();
    if (!m_link->isOpen()) {
        // The reason was left by linkDown if the link reported its closing during open(). A link
        // that gave none counts as Failed and ends in the default case, where fail() adds the
        // system's words.
        switch (m_openFailure.value_or(CloseReason::Failed)) {
            case CloseReason::DeviceMissing:
                fail(SessionFailure::Reason::SerialMissing, m_serialPort);
                break;
            case CloseReason::NoPermission:
                fail(SessionFailure::Reason::SerialDenied, m_serialPort);
                break;
            case CloseReason::NoDescriptors:
                fail(SessionFailure::Reason::OutOfDescriptors, m_serialPort);
                break;
            default:
                fail(SessionFailure::Reason::SerialFailed, m_serialPort);
                break;
        }
        return false;
    }
    if (Comport_Connected()) {
        return true;
    }
    // No gateway: the port is of no use open.
    closeLink();
    fail(SessionFailure::Reason::NoGatewayOnSerial, m_serialPort);
    return false;
}

bool GatewaySession::connectTcp(const QByteArray& host, int port,
                                const std::function<bool()>& cancelled) {
    auto tcp = std::make_unique<TcpLink>(host, port);
    tcp->setTimeLimit(static_cast<int>(kConnectWaitMs));
    useLink(std::move(tcp));
    m_linkKind = LinkKind::Tcp;
    Link& link = *m_link;
    link.open();
    // The link ends its attempt within the time limit; the wait here only guards against
    // one that would not.
    const quint32 start = tickCount();
    // The link's own limit is 5000 ms and this one 6000 ms, so normally the link ends the attempt
    // and supplies the precise reason.
    const quint32 limit = kConnectWaitMs + 1000;
    // The unsigned difference stays right when the tick counter wraps: from a start of 4294967000
    // to a count of 200, passed is 496. The condition also keeps limit - passed above zero for the
    // wait.
    for (quint32 passed = 0; link.isOpening() && !cancelled() && passed < limit;
         passed = tickCount() - start) {
        waitForEvents(limit - passed);
    }
    // Asked before isOpen(), so a cancel wins even if the link came up in the same moment. It
    // returns without reporting a failure.
    if (cancelled()) {
        return false;
    }
    if (link.isOpen()) {
        return true;
    }
    // Taken before close(), which may itself report a closing and so overwrite m_openFailure
    // through linkDown.
    const CloseReason reason =
        link.isOpening() ? CloseReason::TimedOut : m_openFailure.value_or(CloseReason::Failed);
    // An attempt that did not end is given up, so that it cannot open a link behind the
    // operator's back.
    link.close();
    connectFailed(reason, host, port);
    return false;
}

void GatewaySession::connectFailed(CloseReason reason, const QByteArray& host, int port) {
    using Reason = SessionFailure::Reason;
    // The link's limit in seconds, 5000 / 1000 = 5; the extra second of the guarding wait is not
    // counted. Only the two silent cases report it, while the refused and the general case report
    // the port.
    const int waited = static_cast<int>(kConnectWaitMs / 1000);
    switch (reason) {
        case CloseReason::NameNotFound:
            return fail(Reason::HostNotFound, host);
        case CloseReason::ResolverSilent:
            return fail(Reason::ResolverSilent, host, waited);
        case CloseReason::Refused:
            return fail(Reason::ConnectionRefused, host, port);
        case CloseReason::TimedOut:
            return fail(Reason::HostSilent, host, waited);
        case CloseReason::NoDescriptors:
            return fail(Reason::OutOfDescriptors, host);
        default:
            return fail(Reason::NoLink, host, port);
    }
}

void GatewaySession::afterLinkClosed(CloseReason reason) {
    emit traceLine("Disconnected...");
    emit linkClosed();
    // What was read belongs to this connection only.
    endRead(false);
    m_readComplete = false;
    // Once the whole script went out, the gateway may have saved it: nobody can say.
    const bool saveUnknown = m_saving && Script_Sent;
    // Cleared only after saveUnknown was worked out from it. The timer is stopped separately below
    // because endRead leaves it alone during a save.
    m_saving = false;
    m_silence.stop();
    // Only Disconnect, Restart and Exit close a link on purpose.
    if (reason == CloseReason::Stalled) {
        fail(SessionFailure::Reason::GatewaySilent);
    } else if (reason != CloseReason::Requested) {
        // A link lost halfway through the script is a plain LinkLost; the outcome is in doubt only
        // once Script_Sent is set.
        fail(saveUnknown ? SessionFailure::Reason::SaveOutcomeUnknown
                         : SessionFailure::Reason::LinkLost);
    }
}

// The flag is cleared once, before anything is sent, so an answer taken in during either Delay
// counts. Both waits run their full 100 ms, even when the answer comes early.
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
        // The command is masked for the trace only; sendBytes below gets it unchanged.
        const QByteArray line = "Send_Message : " + maskSecretLine(command);
        for (int i = 0; i < times; ++i) {
            emit traceLine(line);
        }
    }
    // Emptying the vector for a command is the same however many follow at once.
    m_framer.clearForCommand();
    sendBytes(command.repeated(times));
}

// Adds the line end itself, whereas callers of sendCommand supply theirs. It neither traces the
// line nor clears the framer.
void GatewaySession::sendScriptLine(const QByteArray& line) {
    sendBytes(line + "\r");
}

void GatewaySession::sendBytes(const QByteArray& bytes) {
    if (byteTap) {
        byteTap(true, bytes);
    }
    if (m_link) {
        m_link->send(bytes);
    }
}

void GatewaySession::closeLink() {
    if (m_link) {
        m_link->close();
    }
}

// The command can only go out while the port is open, which is why endConnection calls this before
// closeLink.
void GatewaySession::sayGoodbye() {
    if (linkOpen() && m_link->kind() == LinkKind::Serial) {
        sendCommand(kEndSetupCommand.toByteArray());
    }
}

void GatewaySession::endConnection() {
    sayGoodbye();
    closeLink();
}

bool GatewaySession::linkOpen() const {
    return m_link && m_link->isOpen();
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
    // Row 1 has to exist already: the first voice port read fills it, and only later ports add
    // rows.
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
    // With these three flags down, the first server address of the new read goes to the primary
    // field again.
    counters.GK_IP_Found = false;
    counters.SIP_Server_Found = false;
    counters.Call_Agent_Found = false;
}

// The pages are emptied before the request goes out, and the two result flags are lowered so that
// an earlier read cannot make this one count as complete.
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
    // Starting a running timer begins its interval anew, so each request gets the full silence
    // limit.
    m_silence.start();
    emit readProgress(step, kReadSteps);
}

// The read ends with the end of the name servers' answer (`arrived`), or early when it
// cannot go on; it is complete only when it arrived after an accepted model.
void GatewaySession::endRead(bool arrived) {
    // Worked out before m_readStep is cleared. An answer that ends at step 9 of 10, or at step 10
    // without an accepted model, does not finish the read.
    const bool finished = arrived && m_readStep == kReadSteps && m_modelAccepted;
    m_readStep = 0;
    if (!m_saving) {
        m_silence.stop();
    }
    emit readStopped();
    if (finished) {
        // Set before the signal, so that a handler of readFinished already sees readComplete() as
        // true.
        m_readComplete = true;
        emit readFinished();
    }
}

bool GatewaySession::save(const std::function<bool()>& beforeSending) {
    Status_Mode = false;
    if (std::optional<SaveRefusal> refusal = findSaveRefusal(m_pages)) {
        // Built here rather than through fail(), which has no parameter for the refusal.
        SessionFailure failure{SessionFailure::Reason::SaveRefused, {}, 0, {}, refusal};
        emit failed(failure);
        return false;
    }
    // The caller's own veto: save returns false without a failed signal, unlike a refusal by the
    // checks.
    if (beforeSending && !beforeSending()) {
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
    requestRestart();
    closeLink();
}

void GatewaySession::requestRestart() {
    Status_Mode = false;
    sendCommand(kRestartCommand.toByteArray());
}

void GatewaySession::requestStatus() {
    // Both flags are set before the command leaves, so the first bytes of the answer already find
    // them.
    Status_Mode = true;
    Status_Follow_Up = true;
    sendCommand(requestRow(RequestCode::WanStatus)->command.toByteArray());
}

void GatewaySession::silenceElapsed() {
    // Only reports: the link, m_readStep and m_saving stay as they are, and the single-shot timer
    // is quiet until it is started again.
    fail(SessionFailure::Reason::GatewaySilent);
}

// Events are handled meanwhile, so lines may be read and the link may close before this returns.
// Callers must not rely on state they looked at before the call.
void GatewaySession::Delay(quint32 milliseconds) {
    handleEventsFor(milliseconds);
}
