#pragma once

#include <functional>

#include <QList>

// Keeps receive handlers from running inside one another. A handler may open a modal box or
// wait, which handles events; a read event arriving meanwhile is held and its handler runs
// after the running one has returned, in the order the events arrived. The bytes themselves
// stay queued in the link until then.
class ReceiveGate {
public:
    // Runs the handler of source now, or once the running handler has returned. A source
    // that is already waiting is not queued twice: its handler reads whatever is waiting.
    void run(const void* source, const std::function<void()>& handler);

    bool busy() const { return m_busy; }
    // Drops what waits of source (a link that goes away).
    void forget(const void* source);

private:
    struct Pending {
        const void* source;
        std::function<void()> handler;
    };
    bool m_busy = false;
    QList<Pending> m_pending;
};
