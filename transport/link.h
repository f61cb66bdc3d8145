#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QTimer>

class ReceiveGate;

enum class LinkKind { None, Serial, Tcp };

// Why a link ended, or why it never opened. Requested is a close the program asked for; the
// link decided every other one itself.
enum class CloseReason {
    Requested,
    // Opening a TCP link: the peer refused, the name has no address, no name server answered
    // within the time limit, or no address of the host answered within it.
    Refused,
    NameNotFound,
    ResolverSilent,
    TimedOut,
    // The far end went away: the TCP peer closed or reset the connection, the serial line
    // hung up or its device went.
    Lost,
    // Opening a serial link: the device does not exist, or may not be opened.
    DeviceMissing,
    NoPermission,
    // The output did not drain (nothing taken for kStallMs, or more than kOutputLimit bytes
    // would have waited unsent).
    Stalled,
    // The process has no file descriptor left for the link.
    NoDescriptors,
    // Any other failure; errorText() has the system's words.
    Failed,
};

// A link to a gateway: opened, written to, closed, and announcing what happens through three
// events, each run through the dispatch boundary:
// - onOpened once the link is up;
// - onReceived with the bytes that arrived, a piece at a time (at most kPieceBytes and
//   kLineEndsPerPiece line ends, the rest on the next turn of the event loop, in order), and
//   never inside another receive handler of the same receive gate: bytes arriving while one
//   runs stay in the link until it has returned;
// - onClosed with the reason, once the link is down or could not open. A link the far end
//   closed hands on what it had received first; close() drops what waits.
// Writes never wait for the far end: what it does not take waits in the link, bounded in size
// and in time without progress, beyond which the link closes as Stalled.
class Link : public QObject {
    Q_OBJECT
public:
    static constexpr int kPieceBytes = 20000;
    // The work of a line (the reader's replies, a script written, a status line shown) is
    // what costs; a piece of 20000 line ends would hold the event loop for seconds.
    static constexpr int kLineEndsPerPiece = 128;
    static constexpr qint64 kOutputLimit = 1024 * 1024;
    static constexpr int kStallMs = 5000;

    explicit Link(LinkKind kind, QObject* parent = nullptr);
    ~Link() override;

    LinkKind kind() const { return m_kind; }
    // Starts opening; nothing when the link is open or opening.
    virtual void open() = 0;
    // Closes the link on request, raising onClosed(Requested) before it returns when it was
    // open; an attempt to open is given up without an event.
    void close();
    bool isOpen() const { return m_state == State::Open; }
    bool isOpening() const { return m_state == State::Opening; }
    virtual void send(const QByteArray& bytes) = 0;
    // Bytes written but not yet taken by the far end.
    virtual qint64 bytesQueued() const = 0;
    // Received bytes not yet handed on.
    virtual qint64 bytesWaiting() const = 0;
    // Bytes handed on by onReceived since the link was made.
    quint64 bytesReceived() const { return m_bytesReceived; }
    CloseReason closeReason() const { return m_closeReason; }
    // The system's words for the last failure.
    QByteArray errorText() const { return m_errorText; }

    // The gate the link's receive handlers run through; by default one of its own.
    void setReceiveGate(ReceiveGate* gate);

    std::function<void()> onOpened;
    std::function<void(const char* bytes, int count)> onReceived;
    std::function<void(CloseReason reason)> onClosed;

protected:
    enum class State { Closed, Opening, Open };
    State state() const { return m_state; }
    void setOpening() { m_state = State::Opening; }
    // The link is up: raises onOpened.
    void opened();
    // The link is down, or could not open: raises onClosed(reason), after what was received
    // has been handed on.
    void ended(CloseReason reason, const QByteArray& errorText = {});
    // Call when bytes have arrived.
    void bytesArrived();

    // The received bytes: copies up to max of them without taking them, and drops count.
    virtual qint64 peekWaiting(char* buffer, qint64 max) = 0;
    virtual void dropWaiting(qint64 count) = 0;
    // Stops the system's side of the link: no event, nothing received or sent any more.
    virtual void shutDown() = 0;

    // Whether count more bytes may be queued; false means the link is stalled.
    bool outputFits(qint64 count) const { return bytesQueued() + count <= kOutputLimit; }
    // Closes the link because its output stalled.
    void stall();
    // Call after queueing output: the stall clock runs while bytes wait...
    void outputQueued();
    // ...and restarts whenever the far end took some.
    void outputProgressed();

private:
    void deliverPiece();
    void raise(const std::function<void()>& handler);

    LinkKind m_kind;
    State m_state = State::Closed;
    std::unique_ptr<ReceiveGate> m_ownGate;
    ReceiveGate* m_gate;
    bool m_readQueued = false;
    // The far end closed while received bytes still waited: onClosed follows them.
    bool m_endPending = false;
    QTimer m_stallClock;
    CloseReason m_closeReason = CloseReason::Requested;
    QByteArray m_errorText;
    quint64 m_bytesReceived = 0;
};
