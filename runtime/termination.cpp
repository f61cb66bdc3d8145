#include "runtime/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

namespace {

int wakePipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // The pipe never blocks: when it is full the loop has been woken already.
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
}

}  // namespace

void quitOnTermination(const std::function<void()>& beforeQuit) {
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, application);
    // Ends whichever loop runs: a box's loop that was open when the signal came returns to
    // code that may go on to the main loop, or open another box.
    auto* ender = new QTimer(application);
    ender->setInterval(0);
    QObject::connect(ender, &QTimer::timeout, application, [] { QCoreApplication::exit(0); });
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [beforeQuit, ender] {
        char drained[64];
        while (::read(wakePipe[0], drained, sizeof drained) > 0) {
        }
        if (ender->isActive()) {
            return;
        }
        if (beforeQuit) {
            beforeQuit();
        }
        ender->start();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}
