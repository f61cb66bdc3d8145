#pragma once

#include <QObject>

class ReceiveGate;

// What the serial port and the socket share in raising their read events: the handler runs
// through the receive gate (or the dispatch boundary when there is none), and bytes still
// waiting afterwards (beyond one read, or held while another handler ran) raise a further
// event of their own, since a link does not announce them again.
class ReceivingLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setReceiveGate(ReceiveGate* gate) { m_gate = gate; }
    virtual int waiting() const = 0;

protected:
    // Call when the link reports received bytes.
    void dataArrived();
    // Runs the link's read handler.
    virtual void deliverRead() = 0;

private:
    ReceiveGate* m_gate = nullptr;
    bool m_readQueued = false;
};
