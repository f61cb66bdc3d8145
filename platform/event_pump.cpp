#include "platform/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void waitForEvents(quint32 milliseconds) {
    // The timer only wakes the wait up; any other event ends it sooner.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(qMin<quint32>(milliseconds, 1u << 30)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
