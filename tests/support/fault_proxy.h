#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

// A TCP proxy between the utility and a gateway that breaks the conversation where a test
// says: at the n-th time the utility sends some bytes it holds what comes next (in either
// direction) or cuts the link, and it can turn away new connections. Everything else passes
// as it is. It runs on the test's event loop.
class FaultProxy : public QObject {
public:
    enum class Fault {
        // From the pattern on, nothing more the utility sends reaches the gateway.
        HoldUtility,
        // Once the utility has sent the pattern, nothing more the gateway sends reaches it.
        HoldGateway,
        // Once the utility has sent the pattern (passed on), both sides are closed.
        Cut,
    };

    explicit FaultProxy(quint16 gatewayPort) : m_gatewayPort(gatewayPort) {
        connect(&m_server, &QTcpServer::newConnection, this, &FaultProxy::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~FaultProxy() override {
        m_server.close();
        m_pairs.clear();
    }

    quint16 port() const { return m_server.serverPort(); }

    // The fault strikes at the n-th time (from 1, counted over every connection) that the
    // utility sends `pattern`.
    void strike(Fault fault, const QByteArray& pattern, int occurrence = 1) {
        m_fault = fault;
        m_pattern = pattern;
        m_occurrence = occurrence;
        m_armed = true;
    }
    // The next `count` connections are closed as soon as they are taken.
    void turnAway(int count) { m_turnAway = count; }
    // So are the `count` connections that come after the fault struck.
    void turnAwayAfterStrike(int count) { m_turnAwayAfterStrike = count; }
    // Whether the fault struck.
    bool struck() const { return m_struck; }
    int connectionsTaken() const { return m_taken; }

    // No fault any more: what was held goes on, and so does everything after it.
    void release() {
        m_armed = false;
        m_turnAway = 0;
        for (auto& pair : m_pairs) {
            pair->holdUtility = pair->holdGateway = false;
            pair->forwardUtility(pair->heldUtility);
            pair->forwardGateway(pair->heldGateway);
            pair->heldUtility.clear();
            pair->heldGateway.clear();
        }
    }

private:
    struct Pair {
        QPointer<QTcpSocket> utility;
        std::unique_ptr<QTcpSocket> gateway;
        QByteArray sentByUtility;
        QByteArray pendingToGateway;
        QByteArray heldUtility;
        QByteArray heldGateway;
        bool holdUtility = false;
        bool holdGateway = false;

        void forwardUtility(const QByteArray& bytes) {
            if (gateway->state() == QAbstractSocket::ConnectedState) {
                gateway->write(bytes);
            } else {
                pendingToGateway += bytes;
            }
        }
        void forwardGateway(const QByteArray& bytes) {
            if (utility) {
                utility->write(bytes);
            }
        }
        void close() {
            if (utility) {
                utility->disconnectFromHost();
            }
            gateway->disconnectFromHost();
        }
    };

    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_taken;
            socket->setParent(this);
            if (m_turnAway > 0) {
                --m_turnAway;
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto pair = std::make_unique<Pair>();
            Pair* p = pair.get();
            p->utility = socket;
            p->gateway = std::make_unique<QTcpSocket>();
            connect(p->gateway.get(), &QTcpSocket::connected, this, [p] {
                p->gateway->write(p->pendingToGateway);
                p->pendingToGateway.clear();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, p] { fromUtility(*p); });
            connect(p->gateway.get(), &QTcpSocket::readyRead, this, [p] {
                const QByteArray bytes = p->gateway->readAll();
                if (p->holdGateway) {
                    p->heldGateway += bytes;
                } else {
                    p->forwardGateway(bytes);
                }
            });
            connect(socket, &QTcpSocket::disconnected, this,
                    [p] { p->gateway->disconnectFromHost(); });
            // A gateway that takes no connection (restarting) leaves the utility none either.
            connect(p->gateway.get(), &QTcpSocket::errorOccurred, this, [p] {
                if (p->utility && p->gateway->state() != QAbstractSocket::ConnectedState) {
                    p->utility->disconnectFromHost();
                }
            });
            connect(p->gateway.get(), &QTcpSocket::disconnected, this, [p] {
                if (p->utility) {
                    p->utility->disconnectFromHost();
                }
            });
            p->gateway->connectToHost(QHostAddress::LocalHost, m_gatewayPort);
            m_pairs.push_back(std::move(pair));
        }
    }

    void fromUtility(Pair& p) {
        QByteArray bytes = p.utility->readAll();
        if (p.holdUtility) {
            p.heldUtility += bytes;
            return;
        }
        const qsizetype start = p.sentByUtility.size();
        p.sentByUtility += bytes;
        if (m_armed) {
            // Where in the new bytes the fault's occurrence ends, if it is among them.
            qsizetype from = qMax<qsizetype>(0, start - m_pattern.size() + 1);
            qsizetype at;
            while ((at = p.sentByUtility.indexOf(m_pattern, from)) >= 0) {
                from = at + m_pattern.size();
                if (from <= start) {
                    continue;
                }
                if (++m_seen == m_occurrence) {
                    strikeAt(p, at - start, from - start, bytes);
                    return;
                }
            }
        }
        p.forwardUtility(bytes);
    }

    void strikeAt(Pair& p, qsizetype begins, qsizetype ends, const QByteArray& bytes) {
        m_struck = true;
        m_armed = false;
        m_turnAway = m_turnAwayAfterStrike;
        switch (m_fault) {
            case Fault::HoldUtility:
                p.forwardUtility(bytes.left(qMax<qsizetype>(0, begins)));
                p.heldUtility = bytes.mid(qMax<qsizetype>(0, begins));
                p.holdUtility = true;
                break;
            case Fault::HoldGateway:
                p.forwardUtility(bytes);
                p.holdGateway = true;
                break;
            case Fault::Cut:
                p.forwardUtility(bytes.left(ends));
                p.gateway->flush();
                p.close();
                break;
        }
    }

    quint16 m_gatewayPort;
    QTcpServer m_server;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    Fault m_fault = Fault::HoldUtility;
    QByteArray m_pattern;
    int m_occurrence = 1;
    int m_seen = 0;
    bool m_armed = false;
    bool m_struck = false;
    int m_turnAway = 0;
    int m_turnAwayAfterStrike = 0;
    int m_taken = 0;
};
