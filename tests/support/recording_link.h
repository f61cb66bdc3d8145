#pragma once

#include <utility>

#include "gateway/gateway_session.h"

// The gateway's end of the byte seam, with no socket: what the utility sends is recorded,
// what the test writes goes straight into the receive path as one receive event. Speaks the
// far ends' vocabulary (write, read, readRest, readUntil), so tests read the same.
class RecordingLink : public LinkPort {
public:
    explicit RecordingLink(GatewaySession& connection,
                           LinkKind link = LinkKind::Tcp)
        : m_connection(connection), m_link(link) {
        m_connection.setLinkPort(this);
    }
    ~RecordingLink() override { m_connection.setLinkPort(nullptr); }
    RecordingLink(const RecordingLink&) = delete;
    RecordingLink& operator=(const RecordingLink&) = delete;

    void send(const QByteArray& bytes) override { m_sent += bytes; }

    void write(const QByteArray& bytes) {
        m_connection.receiveBytes(bytes.constData(), static_cast<int>(bytes.size()), m_link);
    }
    // The first count bytes sent and not read yet.
    QByteArray read(int count) {
        const QByteArray head = m_sent.left(count);
        m_sent.remove(0, head.size());
        return head;
    }
    QByteArray readRest() { return std::exchange(m_sent, {}); }
    // What was sent up to and with the ending (all of it, when the ending never came).
    QByteArray readUntil(const QByteArray& ending) {
        const qsizetype at = m_sent.indexOf(ending);
        return at < 0 ? readRest() : read(static_cast<int>(at + ending.size()));
    }

private:
    GatewaySession& m_connection;
    LinkKind m_link;
    QByteArray m_sent;
};
