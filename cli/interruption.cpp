/*
 * Turns SIGTERM and SIGINT into a stored number and an event on the Qt loop. The handler keeps to
 * an atomic store and a write to a pipe, which a signal context allows; the notifier at the other
 * end then runs the callback as ordinary code. interruption() reads the stored number at any
 * moment, even when no loop is running.
 */
#include "cli/interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <memory>

namespace {

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};

void noteSignal(int signal) {
    g_signal.store(signal);
    const char byte = static_cast<char>(signal);
    // Nothing to do when the pipe is full: the first byte already wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

void catchInterruptions(const std::function<void(int)>& noticed) {
    static std::unique_ptr<QSocketNotifier> notifier;
    static std::function<void(int)> callback;
    callback = noticed;
    // A later call only replaces the callback; the pipe, the notifier and the handlers are set up
    // once.
    if (g_pipe[0] < 0) {
        // O_NONBLOCK keeps the handler from hanging on a full pipe and lets the read loop below
        // end once the pipe is empty.
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
            char bytes[16];
            while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
                if (callback) {
                    callback(g_signal.load());
                }
            }
        });
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
}

int interruption() {
    return g_signal.load();
}
