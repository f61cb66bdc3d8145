#pragma once

#include <functional>

// Ends the program cleanly on SIGTERM, SIGINT or SIGHUP, every time one comes: the handler
// runs once on the UI thread (the signal only wakes the loop), then every event loop ends,
// a modal box's as well as the main one, also when the main loop starts only afterwards.
void quitOnTermination(const std::function<void()>& beforeQuit);
