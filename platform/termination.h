#pragma once

#include <functional>

// Ends the event loop cleanly on SIGTERM, SIGINT or SIGHUP: the handler runs on the UI
// thread (the signal only wakes the loop), then the loop quits.
void quitOnTermination(const std::function<void()>& beforeQuit);
