/*
 * Turns the first SIGHUP, SIGTERM or SIGINT into a call on the event loop and lets a second one
 * end the process. The handler records the signal and its time in atomics, then writes one byte to
 * a pipe; a socket notifier on the read end runs the announcer and then the callback. Other code
 * can poll the same atomics without waiting for the loop.
 */
#include "cli/interruption.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>

namespace {

std::atomic<int> g_signal{0};
std::atomic<qint64> g_firstAtMs{0};
std::atomic<int> g_secondExit{0};
int g_pipe[2] = {-1, -1};

// Monotonic, so setting the system clock cannot distort the elapsed time; 12 s and 345678901 ns
// give 12345.
qint64 monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void writeAll(const char* text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Runs in the signal's context: only what is safe there.
void noteSignal(int signal) {
    int none = 0;
    // Only the first signal finds 0 here and stores its number. With an exit code of 0, a TERM
    // followed by an INT ends with 128 + 2 = 130; with 8 set, it ends with 8.
    if (!g_signal.compare_exchange_strong(none, signal)) {
        const int code = g_secondExit.load();
        writeAll(code == 0 ? "zorv-cli: a second signal: ending at once\n"
                           : "zorv-cli: a second signal: ending at once; the unfinished changes "
                             "stay in the journal for zorv-cli recover\n");
        ::_exit(code == 0 ? 128 + signal : code);
    }
    g_firstAtMs.store(monotonicMs());
    const char byte = static_cast<char>(signal);
    // Nothing to do when the pipe is full: the first byte already wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

std::function<void(int)>& announcer() {
    static std::function<void(int)> announce;
    return announce;
}

}  // namespace

void catchInterruptions(const std::function<void(int)>& noticed) {
    static std::unique_ptr<QSocketNotifier> notifier;
    static std::function<void(int)> callback;
    // Replaced on every call, while the pipe, notifier and handlers are set up once.
    callback = noticed;
    if (g_pipe[0] < 0) {
        // Non-blocking on both ends: the handler must not stall on a full pipe, and the draining
        // loop below must stop once it is empty.
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
            char bytes[16];
            while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
                if (announcer()) {
                    announcer()(g_signal.load());
                }
                if (callback) {
                    callback(g_signal.load());
                }
            }
        });
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // Installed last, so the handler always has a pipe to write to.
        for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
            sigaction(signal, &action, nullptr);
        }
    }
}

void announceInterruptionWith(const std::function<void(int)>& announce) {
    announcer() = announce;
}

int interruption() {
    return g_signal.load();
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "a signal";
    }
}

qint64 msSinceInterruption() {
    // The time is noted just after the signal: until then none has passed.
    const qint64 first = g_firstAtMs.load();
    return g_signal.load() == 0 || first == 0 ? 0 : monotonicMs() - first;
}

void setSecondSignalExit(int code) {
    g_secondExit.store(code);
}
