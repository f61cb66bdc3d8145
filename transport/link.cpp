/*
 * Carries received bytes from a concrete link to its handlers and keeps the state that decides
 * when the end is announced. bytesArrived() passes through the gate to deliverPiece(), which takes
 * one piece and queues a further turn while bytes remain. ended() holds onClosed back until that
 * path has emptied the link. A single-shot clock closes a link whose queued output makes no
 * progress.
 */
#include "transport/link.h"

#include "toolkit/dispatch.h"
#include "transport/receive_gate.h"

namespace {

// How many of the bytes make one piece: all of them, or up to the last line end allowed.
int pieceLength(const char* bytes, int count) {
    int lineEnds = 0;
    for (int i = 0; i < count; ++i) {
        // Both characters count, so a CR LF pair uses two: the limit of 128 lets 64 such lines
        // through in one piece.
        if ((bytes[i] == '\r' || bytes[i] == '\n') && ++lineEnds == Link::kLineEndsPerPiece) {
            return i + 1;
        }
    }
    return count;
}

}  // namespace

Link::Link(LinkKind kind, QObject* parent)
    : QObject(parent),
      m_kind(kind),
      m_ownGate(std::make_unique<ReceiveGate>()),
      m_gate(m_ownGate.get()) {
    m_stallClock.setSingleShot(true);
    m_stallClock.setInterval(kStallMs);
    connect(&m_stallClock, &QTimer::timeout, this, [this] {
        if (isOpen() && bytesQueued() > 0) {
            stall();
        }
    });
}

Link::~Link() {
    m_gate->forget(this);
}

void Link::setReceiveGate(ReceiveGate* gate) {
    // The gate being left may still hold a delivery for this link, and this link would no longer
    // reach it there to drop it.
    m_gate->forget(this);
    m_gate = gate ? gate : m_ownGate.get();
}

void Link::close() {
    // After ended() the state is already Closed, but with bytes still waiting its onClosed is
    // owed; closing then raises it here, as Requested, and the pending one is cancelled.
    const bool wasUp = m_state == State::Open || m_endPending;
    m_state = State::Closed;
    m_endPending = false;
    m_stallClock.stop();
    shutDown();
    if (wasUp) {
        m_closeReason = CloseReason::Requested;
        m_errorText.clear();
        raise([this] {
            if (onClosed) {
                onClosed(CloseReason::Requested);
            }
        });
    }
}

void Link::stall() {
    m_state = State::Closed;
    shutDown();
    ended(CloseReason::Stalled);
}

void Link::opened() {
    m_state = State::Open;
    m_closeReason = CloseReason::Requested;
    m_errorText.clear();
    raise(onOpened);
}

void Link::ended(CloseReason reason, const QByteArray& errorText) {
    m_state = State::Closed;
    m_stallClock.stop();
    m_closeReason = reason;
    m_errorText = errorText;
    if (bytesWaiting() > 0) {
        m_endPending = true;
        bytesArrived();
        return;
    }
    raise([this, reason] {
        if (onClosed) {
            onClosed(reason);
        }
    });
}

void Link::bytesArrived() {
    m_gate->run(this, [this] { deliverPiece(); });
}

void Link::deliverPiece() {
    char buffer[kPieceBytes];
    const qint64 waiting = peekWaiting(buffer, kPieceBytes);
    if (waiting > 0) {
        const int count = pieceLength(buffer, static_cast<int>(waiting));
        // Dropped before the handler runs: it works on the copy in buffer, and a nested look at
        // bytesWaiting() counts only what is left.
        dropWaiting(count);
        m_bytesReceived += static_cast<quint64>(count);
        if (onReceived) {
            onReceived(buffer, count);
        }
    }
    // A link announces its bytes only once: what is left goes on the next turn.
    if (bytesWaiting() > 0) {
        // One timer at most is outstanding, however often new bytes call in before the next turn.
        if (!m_readQueued) {
            m_readQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_readQueued = false;
                bytesArrived();
            });
        }
    } else if (m_endPending) {
        // Cleared first, so that the end is announced once even if the handler calls back into the
        // link.
        m_endPending = false;
        const CloseReason reason = m_closeReason;
        if (onClosed) {
            onClosed(reason);
        }
    }
}

void Link::raise(const std::function<void()>& handler) {
    if (handler) {
        dispatch(handler);
    }
}

void Link::outputQueued() {
    // A running clock is left alone, so more output does not postpone the stall: queued at 0 s and
    // again at 4 s with nothing taken, the link still stalls at 5 s.
    if (bytesQueued() > 0 && !m_stallClock.isActive()) {
        m_stallClock.start();
    }
}

void Link::outputProgressed() {
    if (bytesQueued() > 0) {
        m_stallClock.start();
    } else {
        m_stallClock.stop();
    }
}
