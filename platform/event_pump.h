#pragma once

#include <QtGlobal>

// Sleeps until an event arrives or the time is up, then handles what is waiting.
void waitForEvents(quint32 milliseconds);
