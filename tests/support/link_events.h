#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

#include "transport/link.h"

// Records what a link announces.
struct LinkEvents {
    explicit LinkEvents(Link& link) {
        link.onOpened = [this] { ++opened; };
        link.onReceived = [this](const char* bytes, int count) {
            received.append(bytes, count);
            if (duringReceive) {
                duringReceive();
            }
        };
        link.onClosed = [this](CloseReason reason) {
            closed.append(reason);
            receivedBeforeClose = received.size();
        };
    }

    int opened = 0;
    QByteArray received;
    // How much had been received when the link closed.
    qsizetype receivedBeforeClose = -1;
    QList<CloseReason> closed;
    // Runs inside every receive handler.
    std::function<void()> duringReceive;
};
