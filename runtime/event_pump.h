#pragma once

#include <QtGlobal>

// Sleeps until an event arrives or the time is up, then handles what is waiting. Inside a
// fiber it yields instead: the loop that resumes the fiber handles the events meanwhile.
void waitForEvents(quint32 milliseconds);

// Handles events for the whole time given.
void handleEventsFor(quint32 milliseconds);
