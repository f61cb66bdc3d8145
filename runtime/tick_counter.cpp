#include "runtime/tick_counter.h"

#include <QElapsedTimer>

namespace {

SystemTickCounter systemCounter;
TickCounter* current = &systemCounter;

}  // namespace

quint32 SystemTickCounter::ticks() {
    QElapsedTimer now;
    now.start();
    return static_cast<quint32>(now.msecsSinceReference());
}

void setTickCounter(TickCounter* counter) {
    current = counter ? counter : &systemCounter;
}

quint32 tickCount() {
    return current->ticks();
}
