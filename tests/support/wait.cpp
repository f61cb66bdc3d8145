/*
 * Keeps Qt events flowing while a test waits on its own thread, and clears leftovers between
 * tests.
 */
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

bool waitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        // Without this timer, waiting for more events could block forever when none come; it
        // forces a new check about every 5 ms.
        QTimer wake;
        wake.start(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void pumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QTimer wake;
        wake.start(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void drainPostedEvents() {
    // Handling an event may post the next one (a deleteLater in a slot, a queued signal).
    for (int round = 0; round < 3; ++round) {
        // Deferred deletes are sent by type, because processEvents() leaves them pending when no
        // event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
