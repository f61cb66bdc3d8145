/*
 * Runs OnTimer through dispatch() at each timeout; the handler is looked up then, so it may be set
 * after construction.
 */
#include "toolkit/timer.h"

#include "toolkit/dispatch.h"

Timer::Timer(QObject* owner, const char* name, int interval) : QObject(owner) {
    setObjectName(QString::fromLatin1(name));
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (OnTimer) {
            dispatch(OnTimer);
        }
    });
}

void Timer::setEnabled(bool enabled) {
    if (enabled) {
        // Starting a running QTimer would begin its interval again.
        if (!m_timer.isActive()) {
            m_timer.start();
        }
    } else {
        m_timer.stop();
    }
}
