#pragma once

#include <QtGlobal>

// The system's millisecond tick count, 32 bits wide, so it wraps after about 49.7 days.
class TickCounter {
public:
    virtual ~TickCounter() = default;
    virtual quint32 ticks() = 0;
};

// Monotonic milliseconds since boot, cut to 32 bits.
class SystemTickCounter : public TickCounter {
public:
    quint32 ticks() override;
};

// The counter in force; nullptr restores the system counter.
void setTickCounter(TickCounter* counter);
quint32 tickCount();
