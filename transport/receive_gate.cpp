/*
 * Lets one handler run at a time: the call that finds the gate idle runs its own, then drains the
 * list first in, first out, including entries added meanwhile.
 */
#include "transport/receive_gate.h"

#include "toolkit/dispatch.h"

void ReceiveGate::run(const void* source, const std::function<void()>& handler) {
    if (m_busy) {
        for (const Pending& p : m_pending) {
            if (p.source == source) {
                return;
            }
        }
        m_pending.append({source, handler});
        return;
    }
    m_busy = true;
    dispatch(handler);
    while (!m_pending.isEmpty()) {
        // Taken off the list before it runs, so its source can queue again during the call.
        Pending next = m_pending.takeFirst();
        dispatch(next.handler);
    }
    m_busy = false;
}

void ReceiveGate::forget(const void* source) {
    m_pending.removeIf([source](const Pending& p) { return p.source == source; });
}
