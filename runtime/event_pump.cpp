#include "runtime/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "runtime/fiber.h"
#include "runtime/tick_counter.h"

namespace {

int timerInterval(quint32 milliseconds) {
    return static_cast<int>(qMin<quint32>(milliseconds, 1u << 30));
}

}  // namespace

void waitForEvents(quint32 milliseconds) {
    if (Fiber* fiber = Fiber::current()) {
        // A fiber's wait gives the thread back to the event loop. Its own timer wakes it at the
        // end of the wait; what it waits for (bytes, a closed link) wakes it sooner. The timer
        // goes with the wait, also when the fiber is destroyed while it waits.
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, &end, [fiber] { fiber->wake(); });
        end.start(timerInterval(milliseconds));
        Fiber::yield();
        return;
    }
    // The timer only wakes the wait up; any other event ends it sooner.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timerInterval(milliseconds));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void handleEventsFor(quint32 milliseconds) {
    const quint32 start = tickCount();
    // Unsigned difference: right across the counter's wrap-around.
    for (quint32 passed = 0; passed < milliseconds; passed = tickCount() - start) {
        waitForEvents(milliseconds - passed);
    }
}
