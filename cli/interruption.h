#pragma once

#include <QtGlobal>
#include <functional>

// HUP, TERM and INT while zorv-cli works, all three alike: instead of ending at once (a worker
// or a save cut in the middle), the first is noted. No new gateway is started; those not yet
// saving stop at once; a change whose save has begun finishes the stage it is in (at most
// kFinishStageMs more) and is then rolled back or left in the journal for recover. A second
// signal ends the process at once.

// How long a change's current stage may still take after the first signal.
constexpr qint64 kFinishStageMs = 10000;

// Installs the handlers (once); `noticed` runs on the event loop once per signal, and replaces
// the one given before.
void catchInterruptions(const std::function<void(int signal)>& noticed = {});

// Runs on the event loop at the first signal, before `noticed`: says what is being finished.
void announceInterruptionWith(const std::function<void(int signal)>& announce);

// The signal that asked to stop, or 0.
int interruption();
// Its name: SIGHUP, SIGTERM, SIGINT.
const char* signalName(int signal);

// Milliseconds since the first signal; 0 before it.
qint64 msSinceInterruption();

// The exit code a second signal ends the process with; 0 means 128 plus the signal's number.
// Set to 8 while unfinished changes are under way, which stay in the journal.
void setSecondSignalExit(int code);
