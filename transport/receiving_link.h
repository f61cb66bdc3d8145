#pragma once

#include <QObject>
#include <QTimer>

class ReceiveGate;

// Why a link last closed. A close the program asked for is Requested; the others the link
// decided itself: the far end hung up (a pseudo-terminal's master closed, a USB adapter
// unplugged, the TCP peer closed), the output stalled (it did not drain for kStallMs, or more
// than kOutputLimit bytes would have waited unsent), or the link failed with an error.
enum class CloseReason { Requested, HungUp, Stalled, Failed };

// What the serial port and the socket share:
// - read events: the handler runs through the receive gate (or the dispatch boundary when
//   there is none), and bytes still waiting afterwards (beyond one read, or held while another
//   handler ran) raise a further event of their own, since a link does not announce them
//   again;
// - the output watch: writes never wait for the far end; what it does not take waits in the
//   link, bounded in size and in time without progress, beyond which the link is stalled;
// - the reason of the last close.
class ReceivingLink : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kOutputLimit = 1024 * 1024;
    static constexpr int kStallMs = 5000;

    explicit ReceivingLink(QObject* parent = nullptr);

    void setReceiveGate(ReceiveGate* gate) { m_gate = gate; }
    virtual int waiting() const = 0;
    // Bytes written but not yet taken by the far end.
    virtual qint64 bytesQueued() const = 0;
    CloseReason closeReason() const { return m_closeReason; }

protected:
    // Call when the link reports received bytes.
    void dataArrived();
    // Runs the link's read handler.
    virtual void deliverRead() = 0;

    // Whether count more bytes may be queued; false means the link is stalled.
    bool outputFits(qint64 count) const { return bytesQueued() + count <= kOutputLimit; }
    // Call after queueing output: the stall clock runs while bytes wait...
    void outputQueued();
    // ...and restarts whenever the far end took some.
    void outputProgressed();
    // Stops the stall clock (the link closed).
    void stopOutputWatch() { m_stallClock.stop(); }
    // Closes the link because its output stalled; raises the link's close event.
    virtual void stall() = 0;

    void setCloseReason(CloseReason reason) { m_closeReason = reason; }

private:
    ReceiveGate* m_gate = nullptr;
    bool m_readQueued = false;
    QTimer m_stallClock;
    CloseReason m_closeReason = CloseReason::Requested;
};
