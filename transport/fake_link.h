#pragma once

#include <QByteArray>
#include <QList>

#include "transport/link.h"

// A link for tests, with the test as its far end: it records what is sent and hands on what
// the far end writes, a piece at a time like any link. Scripted answers arrive on the next
// turn of the event loop once what they wait for has been sent.
class FakeLink : public Link {
    Q_OBJECT
public:
    explicit FakeLink(LinkKind kind = LinkKind::Tcp, QObject* parent = nullptr);

    // Opens at once: onOpened before it returns.
    void open() override;
    // Recorded while the link is open; dropped otherwise.
    void send(const QByteArray& bytes) override;
    qint64 bytesQueued() const override { return 0; }
    qint64 bytesWaiting() const override { return m_inbox.size(); }

    // The far end: bytes it sends, and it hanging up (onClosed(Lost) once they are read).
    void write(const QByteArray& bytes);
    void hangUp();
    // Once `request` has been sent (again), `reply` arrives; answers are tried in the order
    // given and each may answer many times.
    void answer(const QByteArray& request, const QByteArray& reply);

    // What was sent: the first count bytes not read yet, all of it, or up to and with the
    // ending (all of it when the ending never came).
    QByteArray read(int count);
    QByteArray readRest();
    QByteArray readUntil(const QByteArray& ending);

protected:
    qint64 peekWaiting(char* buffer, qint64 max) override;
    void dropWaiting(qint64 count) override;
    void shutDown() override;

private:
    struct Answer {
        QByteArray request;
        QByteArray reply;
    };

    QByteArray m_sent;
    QByteArray m_inbox;
    // What was sent since the last answer, to look for requests in.
    QByteArray m_unanswered;
    QList<Answer> m_answers;
};
