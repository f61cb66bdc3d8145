#include "platform/receiving_link.h"

#include <QTimer>

#include "platform/dispatch.h"
#include "platform/receive_gate.h"

void ReceivingLink::dataArrived() {
    auto deliver = [this] { deliverRead(); };
    if (m_gate) {
        m_gate->run(this, deliver);
    } else {
        dispatch(deliver);
    }
    // When the gate is busy it already holds this link's handler, so no repeat is needed;
    // m_readQueued keeps a second one from being scheduled.
    if (waiting() > 0 && !m_readQueued && !(m_gate && m_gate->busy())) {
        m_readQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_readQueued = false;
            dataArrived();
        });
    }
}
