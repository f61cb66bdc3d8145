#pragma once

#include <functional>

// TERM and INT while zorv-cli works: instead of ending at once (a worker or a save cut in
// the middle), they are noted. No new gateway is started, those under way stop before their
// save or finish it, and the run reports what changed. A second signal waits like the first.

// Installs the handlers; `noticed` runs on the event loop once per signal.
void catchInterruptions(const std::function<void(int signal)>& noticed = {});

// The signal that asked to stop, or 0.
int interruption();
