#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "tools/gateway-sim/command_interpreter.h"
#include "tools/gateway-sim/gateway_config.h"

class QTcpServer;
class QTcpSocket;

namespace gwsim {

struct ServerOptions {
    bool tcp = true;
    QByteArray host = "127.0.0.1";
    quint16 port = 5140;  // 0: any free port
    QByteArray ptyPath;   // empty: no serial side
    SessionOptions session;
    int chunk = 0;  // 0: whole answers
    quint32 seed = 1;
    int delayMs = 0;
    qint64 dropAfter = -1;  // bytes; -1: never
    // Whether every link is closed after dropAfter bytes of its own, not only the first.
    bool dropEachLink = false;
    // A gateway that takes connections and never says a word.
    bool silent = false;
    QString transcript;
    QString statePath;
    int rebootMs = 40000;
    // A change that cuts the network path: after a restart, TCP takes no connection while
    // the configuration has this line (empty: never). A restart over the serial line that
    // ends without it opens TCP again.
    QByteArray unreachableWhen;
    // After the start and after each restart, this many status reads show the WAN link down
    // and the gatekeeper unregistered, as a gateway still coming up would.
    int unhealthyReads = 0;
};

class SimLink;

// The simulated gateway on its transports: a TCP listener and a pseudo-terminal, each with
// its own command session over one shared configuration.
class GatewayServer : public QObject {
    Q_OBJECT
public:
    GatewayServer(const GatewayConfig& config, const ServerOptions& options);
    ~GatewayServer() override;

    // Starts the transports; false with a reason when one cannot start (portTaken says
    // whether the reason is that another program listens on the TCP port).
    bool start(QString* error, bool* portTaken = nullptr);

    quint16 tcpPort() const;
    QByteArray ptyDevice() const { return m_ptyDevice; }
    GatewayConfig& config() { return m_config; }
    // What the gateway has written to its links so far, and whether the drop fault struck.
    quint64 bytesSent() const { return m_bytesSent; }
    bool dropped() const { return m_dropped; }
    // Time spent handling input and writing output, for comparing costs.
    qint64 busyNanoseconds() const { return m_busyNs; }
    const ServerOptions& options() const { return m_options; }

    // Loads a configuration file in script syntax (the hardware ports as it names them).
    static bool loadConfig(const QString& path, GatewayConfig* config, QString* error);

private:
    friend class SimLink;
    void acceptTcp();
    void saved();
    void rebootTcp(SimLink* link);
    void beginTcpRestart();
    void rebootPty();
    // The end of a restart: TCP listens again unless the configuration keeps it shut.
    void restartEnded();
    // While restarting, the TCP port stays this server's, refusing connections.
    void holdPort();
    void dropAtOnce(QTcpSocket* socket);
    void releasePort();
    void record(const QByteArray& bytes);
    bool takeDrop(qint64 sentSoFar, qint64 size, qint64* allowed);
    bool takeUnhealthyRead();
    bool listen(QString* error, bool* portTaken);

    GatewayConfig m_config;
    ServerOptions m_options;
    std::unique_ptr<QTcpServer> m_server;
    std::vector<std::unique_ptr<SimLink>> m_links;
    QByteArray m_ptyDevice;
    int m_ptyMaster = -1;
    int m_ptyKeep = -1;
    // While TCP restarts, the port stays bound without listening: connections are refused,
    // and no other program takes the port meanwhile.
    std::unique_ptr<QTcpSocket> m_portHold;
    quint32 m_random;
    int m_unhealthyReadsLeft = 0;
    bool m_dropped = false;
    quint64 m_bytesSent = 0;
    qint64 m_busyNs = 0;
    QByteArray m_transcriptLine;
};

}  // namespace gwsim
