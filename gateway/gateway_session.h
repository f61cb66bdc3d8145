#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include "gateway/line_rules.h"
#include "gateway/line_tokens.h"
#include "gateway/receive_framer.h"
#include "gateway/request_code.h"
#include "gateway/save_checks.h"
#include "gateway/targv.h"
#include "transport/link.h"
#include "transport/receive_gate.h"

class SettingsPages;

// Why the conversation with a gateway went wrong, with what the operator needs to act on it.
struct SessionFailure {
    enum class Reason {
        // The serial device does not exist, may not be opened, or failed to open.
        SerialMissing,
        SerialDenied,
        SerialFailed,
        // The serial port opened but no gateway answered on it.
        NoGatewayOnSerial,
        // The TCP connect: the name has no address, no name server answered for it, the
        // gateway refused, or nothing answered within the wait; NoLink when the connect
        // failed for another reason.
        HostNotFound,
        ResolverSilent,
        ConnectionRefused,
        HostSilent,
        NoLink,
        // The process had no file descriptor left for the link: a local limit, not the
        // gateway's doing.
        OutOfDescriptors,
        BadLogin,
        RefusedModel,
        // The link closed without anybody asking; SaveOutcomeUnknown when it did so after
        // the whole script of a save went out.
        LinkLost,
        SaveOutcomeUnknown,
        // No byte came for the silence limit during a read or a save.
        GatewaySilent,
        // The gateway sent a line whose tokens would hold more than the framer takes; the
        // link was closed. The number is the bound in KiB.
        LineFlood,
        // The save checks refused the settings before anything was sent.
        SaveRefused,
    };
    Reason reason;
    // The serial port or the host.
    QByteArray where;
    // The TCP port; the seconds waited for HostSilent and ResolverSilent; the KiB for
    // LineFlood.
    int number = 0;
    // The system's words for a failed serial open.
    QByteArray systemError;
    // For SaveRefused: which setting and why.
    std::optional<SaveRefusal> refusal;
};
Q_DECLARE_METATYPE(SessionFailure)

// The conversation with one gateway: its link (serial or TCP, seen only as a Link), the
// framer, the reader, the login and model gate, the read chain, the save checks, the script
// writer, the save handshake, restart, status and the silence timer. It reads into and saves
// from the settings it is given and reports what happens by signals; it knows no window.
class GatewaySession : public QObject {
    Q_OBJECT
public:
    explicit GatewaySession(SettingsPages& pages);
    ~GatewaySession() override;

    // The most one token or status line collects, and the tokens of a line together.
    static constexpr int kTokenLimit = ReceiveFramer::kTokenLimit;
    static constexpr qsizetype kLineBytes = ReceiveFramer::kLineBytes;
    // The TCP port used when the port field is not a number.
    static constexpr int kDefaultTcpPort = 514;
    // The most a TCP connect may take, its host-name lookup included.
    static constexpr quint32 kConnectWaitMs = 5000;
    // The read of every setting after a login: ten requests, from the login to the name
    // servers. Complete once the last answer has ended after an accepted model.
    static constexpr int kReadSteps = 10;
    // How long a read or a save waits for a byte before the gateway counts as silent.
    static constexpr int kSilenceLimit = 15000;
    // What the gateway said after the script other than its echo and bare tags, at most this
    // many lines: the save may not have been taken.
    static constexpr int kMostSaveRemarks = 20;

    // Opening the link. The serial port is probed for a gateway; the TCP connect waits until
    // it is up, failed, took kConnectWaitMs, or `cancelled` holds. False after `failed`
    // (except when cancelled).
    bool connectSerial();
    bool connectTcp(const QByteArray& host, int port, const std::function<bool()>& cancelled);
    // The serial port connectSerial() opens.
    QByteArray serialPort() const { return m_serialPort; }
    void setSerialPort(const QByteArray& name) { m_serialPort = name; }
    // The probe of a freshly opened serial port: true when a gateway answered.
    bool Comport_Connected();
    // Makes `link` the session's link, in place of the one it had (closed first); a link made
    // elsewhere (a test's) is then opened by its maker. nullptr leaves the session without a
    // link: nothing is sent.
    void useLink(std::unique_ptr<Link> link);
    Link* link() const { return m_link.get(); }
    // Closes the link in use, on purpose.
    void closeLink();
    // Ends the gateway's setup mode on an open serial link (TCP has no goodbye).
    void sayGoodbye();
    // Says goodbye, then closes the link.
    void endConnection();
    bool linkOpen() const;
    // The kind of link the session talks over: set when a link opens and when a TCP connect
    // starts, and kept after the link has closed.
    LinkKind linkKind() const { return m_linkKind; }
    // Bytes received from the gateway since the session was made.
    quint64 bytesReceived() const { return m_bytesReceived; }

    // Before a new connection: nothing of the last one's reading is left.
    void resetForConnect();
    // Logs in and reads every setting into the pages.
    void startLogin(const QByteArray& id, const QByteArray& password);
    // The counters of the reading and the fields the login empties.
    void resetForRead();
    bool readComplete() const { return m_readComplete; }

    // Checks the settings and, when they may go out, starts the save handshake; otherwise
    // reports SaveRefused and returns false. `beforeSending`, when given, runs once the checks
    // have passed; when it returns false nothing is sent (and save returns false).
    bool save(const std::function<bool()>& beforeSending = {});
    // The save handshake without the checks: write mode, then the first start tag.
    void beginSave();
    bool saving() const { return m_saving; }
    // Whether the writer has sent its script in the current save.
    bool scriptSent() const { return Script_Sent; }
    const QList<QByteArray>& saveRemarks() const { return m_saveRemarks; }
    // Whether the end tag that completed the last save carried words of failure after it
    // ("!END-TAG! failed, ..."): the gateway says it did not take the script.
    bool saveTagRefused() const { return m_saveTagRefused; }

    // Tells the gateway to restart and closes the link.
    void restartGateway();
    // Tells the gateway to restart and leaves the link open: its closing (TCP) or falling
    // silent (serial) shows that the gateway went down, however short its restart.
    void requestRestart();
    // Asks for the status page (WAN, then the gatekeeper); its lines go to the status memo.
    void requestStatus();

    // Sending.
    void sendCommand(const QByteArray& command);
    // The same command several times over, in one write: the console still shows each.
    void sendCommandRepeated(const QByteArray& command, int times);
    void sendScriptLine(const QByteArray& line);
    // Handles events for the time given (a blocking wait of the original's flows).
    void Delay(quint32 milliseconds);

    // The reader: one line's tokens, as the framer hands them over at a line end.
    void readLine(const LineTokens& tokens);
    // The whole vector as it stands (the debug console's view).
    void readLine(const Targv& tokens);

    // The tokens of the line being received (the debug console shows them).
    const Targv& tokenVector() const { return argv; }
    qint32 tokenCount() const { return argc; }
    // The token being collected, not yet ended by a separator.
    const QByteArray& pendingToken() const { return Token_Buffer; }
    // Forgets the line being received, as if the link had just opened.
    void resetFraming();
    // The bytes of text the framer holds now (the tokens of the line being received).
    qsizetype framedBytes() const { return m_framer.heldBytes(); }

    // How long a read or a save waits for a byte before it reports the gateway silent.
    void setSilenceLimit(int milliseconds) { m_silence.setInterval(milliseconds); }

    // Whether anyone follows the trace: its lines are made only then (a fleet follows none).
    bool traceFollowed() const;

    // Observes every reader call with the tokens it was given (the debug tools use it).
    std::function<void(const LineTokens&)> readerTap;
    // Observes every byte to and from the gateway (session logs).
    std::function<void(bool outgoing, const QByteArray& bytes)> byteTap;

    // Protocol state the reader keeps between lines.
    qint32 Request_Code = RequestCode::None;
    bool Probe_Reply = false;
    bool Status_Mode = false;
    bool Status_Follow_Up = false;
    qint32 Start_Tag_Count = 0;
    qint32 End_Tag_Count = 0;
    bool Script_Sent = false;
    ReadCounters counters;

signals:
    // A line for the debug console.
    void traceLine(const QByteArray& line);
    void linkOpened(LinkKind kind);
    // The link closed, on purpose or not (a failure follows when not).
    void linkClosed();
    // Bytes from the gateway were taken in, or a connect attempt failed: whoever waits on the
    // link looks again (a fiber's flow is woken by it).
    void linkActivity();
    void loginAccepted();
    void modelAccepted();
    // Request `step` of the read has been sent.
    void readProgress(int step, int steps);
    // The read is over, finished or not; readFinished follows when it finished.
    void readStopped();
    void readFinished();
    // The gateway confirmed the saved script; `remarks` is what else it said (nothing when
    // the save was clean).
    void saveFinished(const QList<QByteArray>& remarks);
    void failed(const SessionFailure& failure);

private:
    void readLoginAnswer(const LineTokens& tokens);
    void readModel(const LineTokens& tokens);
    void saveHandshake(const LineTokens& tokens);
    void keepSaveRemark(const LineTokens& tokens);
    bool echoesScriptLine(const QByteArray& words);
    void completeSave();
    // Sends the whole configuration script of the pages, line by line.
    void sendScript();
    void sendBytes(const QByteArray& bytes);
    // The one receive path: the bytes of one piece from the link, to the framer.
    void receiveBytes(const char* bytes, int count);
    void linkUp();
    void linkDown(CloseReason reason);
    void afterLinkClosed(CloseReason reason);
    void connectFailed(CloseReason reason, const QByteArray& host, int port);
    void readStepSent(int step);
    void endRead(bool arrived);
    void endSave();
    void silenceElapsed();
    void statusLine(const QByteArray& line);
    void statusFollowUp();
    void fail(SessionFailure::Reason reason, const QByteArray& where = {}, int number = 0);

    SettingsPages& m_pages;
    QByteArray m_serialPort;
    ReceiveGate m_gate;
    std::unique_ptr<Link> m_link;
    LinkKind m_linkKind = LinkKind::None;
    // Whether the link in use has opened; why it closed before it did.
    bool m_linkUp = false;
    std::optional<CloseReason> m_openFailure;
    quint64 m_bytesReceived = 0;
    Targv argv;
    qint32 argc = 0;
    QByteArray Token_Buffer;
    ReceiveFramer m_framer{argv, argc, Token_Buffer};

    int m_readStep = 0;  // the request of the read last sent; 0 outside a read
    bool m_modelAccepted = false;
    bool m_readComplete = false;
    bool m_saving = false;
    // The script of the running save, and its lines as the gateway may echo them (words
    // joined), made from it when the gateway first says something after the script.
    QList<QByteArray> m_scriptLines;
    QSet<QByteArray> m_scriptEchoes;
    QList<QByteArray> m_saveRemarks;
    bool m_saveTagRefused = false;
    QTimer m_silence;
};
