#include "runtime/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "runtime/fiber.h"
#include "runtime/tick_counter.h"

void waitForEvents(quint32 milliseconds) {
    // A fiber's wait gives the thread back to the event loop, which resumes it later.
    if (Fiber::current()) {
        Fiber::yield();
        return;
    }
    // The timer only wakes the wait up; any other event ends it sooner.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(qMin<quint32>(milliseconds, 1u << 30)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void handleEventsFor(quint32 milliseconds) {
    const quint32 start = tickCount();
    // Unsigned difference: right across the counter's wrap-around.
    for (quint32 passed = 0; passed < milliseconds; passed = tickCount() - start) {
        waitForEvents(milliseconds - passed);
    }
}
