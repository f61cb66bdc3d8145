/*
 * Delivers read events and watches output that fails to drain. Both rely on the event loop: bytes
 * left over after a delivery queue another dataArrived(), and a single-shot timer ends in stall()
 * when output is still waiting.
 */
#include "transport/receiving_link.h"

#include "toolkit/dispatch.h"
#include "transport/receive_gate.h"

ReceivingLink::ReceivingLink(QObject* parent) : QObject(parent) {
    m_stallClock.setSingleShot(true);
    m_stallClock.setInterval(kStallMs);
    connect(&m_stallClock, &QTimer::timeout, this, [this] {
        if (bytesQueued() > 0) {
            stall();
        }
    });
}

void ReceivingLink::dataArrived() {
    auto deliver = [this] { deliverRead(); };
    if (m_gate) {
        m_gate->run(this, deliver);
    } else {
        dispatch(deliver);
    }
    if (waiting() > 0 && !m_readQueued && !(m_gate && m_gate->busy())) {
        m_readQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_readQueued = false;
            dataArrived();
        });
    }
}

void ReceivingLink::outputQueued() {
    // A running clock is left alone, so steady writing cannot put off the stall.
    if (bytesQueued() > 0 && !m_stallClock.isActive()) {
        m_stallClock.start();
    }
}

void ReceivingLink::outputProgressed() {
    if (bytesQueued() > 0) {
        m_stallClock.start();
    } else {
        m_stallClock.stop();
    }
}
