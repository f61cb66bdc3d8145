#pragma once

#include <QtGlobal>

// Handles every event that is already waiting, then returns.
void processPendingEvents();

// Sleeps until an event arrives or the time is up, then handles what is waiting.
void waitForEvents(quint32 milliseconds);
