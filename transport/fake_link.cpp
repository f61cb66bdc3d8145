/*
 * Keeps both directions of the link in memory: send() appends to one buffer that the test reads
 * back, write() to another that the base class drains through peekWaiting() and dropWaiting().
 * Opening passes through Opening to Open within the one call. A scripted reply goes back through
 * write(), so it takes the same delivery path as bytes the test writes itself.
 */
#include "transport/fake_link.h"

#include <algorithm>
#include <utility>

FakeLink::FakeLink(LinkKind kind, QObject* parent) : Link(kind, parent) {}

void FakeLink::open() {
    if (state() != State::Closed) {
        return;
    }
    setOpening();
    opened();
}

void FakeLink::send(const QByteArray& bytes) {
    if (!isOpen()) {
        return;
    }
    m_sent += bytes;
    if (m_answers.isEmpty()) {
        return;
    }
    m_unanswered += bytes;
    for (const Answer& a : std::as_const(m_answers)) {
        const qsizetype at = m_unanswered.indexOf(a.request);
        if (at < 0) {
            continue;
        }
        // What precedes the request goes with it, so the same bytes cannot match twice: with
        // "xxAByy" sent and "AB" awaited, at is 2, four bytes go and "yy" stays for the next
        // send().
        m_unanswered.remove(0, at + a.request.size());
        QTimer::singleShot(0, this, [this, reply = a.reply] {
            if (isOpen()) {
                write(reply);
            }
        });
        return;
    }
}

void FakeLink::write(const QByteArray& bytes) {
    if (!isOpen()) {
        return;
    }
    m_inbox += bytes;
    bytesArrived();
}

void FakeLink::hangUp() {
    if (isOpen()) {
        ended(CloseReason::Lost);
    }
}

void FakeLink::answer(const QByteArray& request, const QByteArray& reply) {
    m_answers.append({request, reply});
}

QByteArray FakeLink::read(int count) {
    const QByteArray head = m_sent.left(count);
    m_sent.remove(0, head.size());
    return head;
}

QByteArray FakeLink::readRest() {
    return std::exchange(m_sent, {});
}

QByteArray FakeLink::readUntil(const QByteArray& ending) {
    const qsizetype at = m_sent.indexOf(ending);
    return at < 0 ? readRest() : read(static_cast<int>(at + ending.size()));
}

qint64 FakeLink::peekWaiting(char* buffer, qint64 max) {
    const qint64 n = std::min<qint64>(max, m_inbox.size());
    std::copy_n(m_inbox.constData(), n, buffer);
    return n;
}

void FakeLink::dropWaiting(qint64 count) {
    m_inbox.remove(0, count);
}

void FakeLink::shutDown() {
    m_inbox.clear();
}
