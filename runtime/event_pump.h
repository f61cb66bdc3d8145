#pragma once

#include <QtGlobal>

// Sleeps until an event arrives or the time is up, then handles what is waiting. Inside a
// fiber it yields instead, and the fiber is woken (Fiber::wake) when the time is up, or sooner
// by whatever it waits for; the loop that resumes it handles the events meanwhile.
void waitForEvents(quint32 milliseconds);

// Handles events for the whole time given.
void handleEventsFor(quint32 milliseconds);
