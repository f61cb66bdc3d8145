/*
 * Exercises the gateway simulator in two ways: as a GatewayServer object inside the test process,
 * and as the built program started through QProcess. In-process tests fill `options`, call
 * start(), then talk over a loopback socket or a pseudo-terminal. Program tests first read the
 * port numbers from standard output and connect to those. Qt sockets move data only while the
 * event loop runs, so answers are gathered in waitUntil() conditions and silence is checked after
 * pumpFor().
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "tests/support/wait.h"
#include "tools/gateway-sim/gateway_server.h"

using namespace gwsim;

namespace {

// Each test sets `options` before start(), because the server is built from them there. Members
// are destroyed in reverse order, so the server goes before the temporary directory that may hold
// its transcript, state file or serial link.
class ServerTest : public ::testing::Test {
protected:
    // Runs after the test body's sockets are gone but before the members are destroyed, so events
    // still posted are handled while the fixture exists.
    void TearDown() override { drainPostedEvents(); }

    void start() {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // tcpPort() then tells the real number.
        options.port = 0;
        server = std::make_unique<GatewayServer>(GatewayConfig::sample(), options);
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }

    std::unique_ptr<QTcpSocket> connectTcp() {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server->tcpPort());
        // The outcome of the wait is not passed on: the caller may get a socket that is still
        // unconnected, and checks state() where that matters.
        waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; });
        return socket;
    }

    // Sends a command and collects the answer up to its end tag.
    static QByteArray ask(QTcpSocket& socket, const QByteArray& command, const QByteArray& until) {
        QByteArray got;
        socket.write(command);
        // An answer may arrive in several reads with the tag split between them, so the search
        // runs over what has been gathered so far. Reading comes before the state check, which
        // keeps bytes that arrived just before a close. A closed link ends the wait early, and the
        // caller then gets the part that came.
        waitUntil([&] {
            got += socket.readAll();
            return got.contains(until) || socket.state() != QAbstractSocket::ConnectedState;
        });
        return got;
    }

    QTemporaryDir dir;
    ServerOptions options;
    std::unique_ptr<GatewayServer> server;
};

}  // namespace

TEST_F(ServerTest, AnswersOverTcpInRandomPiecesIntact) {
    options.chunk = 3;
    start();
    auto socket = connectTcp();
    // Waits for the line end too. Stopping at "Login ok" could leave its CR LF to head the next
    // answer, and the startsWith() check below would fail.
    ask(*socket, "start-login admin admin\r", "Login ok\r\n");
    const QByteArray voip = ask(*socket, "get-voip\r", "!END-TAG!\r\n");
    // The command is echoed first, its CR turned into CR LF, and the configuration text follows.
    EXPECT_TRUE(voip.startsWith("get-voip\r\n! VoIP configuration.\r\n"));
    EXPECT_TRUE(voip.contains("\r\n gkip 192.168.10.5 1719 128\r\n"));
}

TEST_F(ServerTest, SessionsFollowOneAnother) {
    start();
    // Three links in turn, each with its own login, show that the server takes a new client after
    // the previous one has left.
    for (int i = 0; i < 3; ++i) {
        auto socket = connectTcp();
        EXPECT_TRUE(ask(*socket, "start-login admin admin\r", "Login ok").contains("Login ok"));
        socket->disconnectFromHost();
    }
}

TEST_F(ServerTest, DropAfterClosesTheFirstLinkOnlyAtThatByte) {
    // The get-voip answer is longer than this: its echo, heading and gkip line alone are 10 + 23 +
    // 29 = 62 bytes, so the cut comes before the end tag.
    options.dropAfter = 40;
    start();
    auto first = connectTcp();
    const QByteArray cut = ask(*first, "start-login admin admin\rget-voip\r", "!END-TAG!");
    EXPECT_EQ(cut.size(), 40);
    // ask() returns as soon as the socket leaves ConnectedState, which may be while it is still
    // closing, so the final state gets a wait of its own.
    EXPECT_TRUE(waitUntil([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    // The limit was used up by the first link, so this one must bring the answer through to its
    // end tag.
    auto second = connectTcp();
    ask(*second, "start-login admin admin\r", "Login ok\r\n");
    EXPECT_TRUE(ask(*second, "get-voip\r", "!END-TAG!\r\n").endsWith("!END-TAG!\r\n"));
}

TEST_F(ServerTest, DroppingEachLinkClosesEveryOneAtThatByte) {
    options.dropAfter = 40;
    // Now the count of 40 starts again with each link, so both passes are cut at the same length.
    options.dropEachLink = true;
    start();
    for (int i = 0; i < 2; ++i) {
        auto link = connectTcp();
        EXPECT_EQ(ask(*link, "start-login admin admin\rget-voip\r", "!END-TAG!").size(), 40) << i;
        EXPECT_TRUE(waitUntil([&] { return link->state() == QAbstractSocket::UnconnectedState; }));
    }
}

TEST_F(ServerTest, ASilentGatewayTakesConnectionsAndNeverAnswers) {
    options.silent = true;
    start();
    auto socket = connectTcp();
    // Must hold before going on: on a socket that never connected, the empty read below would
    // prove nothing.
    ASSERT_EQ(socket->state(), QAbstractSocket::ConnectedState);
    socket->write("?start-login admin admin\rget-model\r");
    // Silence cannot be waited for as an event, so the loop runs for a fixed time in which a wrong
    // answer would have shown up.
    pumpFor(200);
    EXPECT_TRUE(socket->readAll().isEmpty());
    EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
}

TEST_F(ServerTest, TheTranscriptHoldsEveryByteButNoLoginPassword) {
    options.transcript = dir.filePath("transcript");
    start();
    auto socket = connectTcp();
    ask(*socket, "\x1b start-login admin admin\r", "Login ok");
    ask(*socket, "get-model\r", "!END-TAG!");
    // Destroying the server first means the file is read when the server can no longer add to it.
    server.reset();
    QFile file(options.transcript);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The escape byte and the CRs are kept as they were sent. The five letters of the password
    // become eight stars, so its length does not show, while the same word as user name stays
    // readable.
    EXPECT_EQ(file.readAll(), QByteArray("\x1b start-login admin ********\rget-model\r"));
}

TEST_F(ServerTest, ARestartClosesTheLinkAndRefusesConnectionsForAWhile) {
    // Long enough for the refused attempt below to fall into the pause, short enough for the last
    // wait to see the port open again.
    options.rebootMs = 300;
    start();
    auto socket = connectTcp();
    ask(*socket, "start-login admin admin\r", "Login ok");
    socket->write("reboot-system\r");
    ASSERT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
    QTcpSocket refused;
    // tcpPort() is asked while the server is restarting, so it has to go on telling the same
    // number during the pause.
    refused.connectToHost(QHostAddress::LocalHost, server->tcpPort());
    EXPECT_TRUE(waitUntil([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));
    // A socket that never tried to connect is unconnected as well. error() starts out as
    // UnknownSocketError, so another value shows that an attempt really failed.
    EXPECT_NE(refused.error(), QAbstractSocket::UnknownSocketError);
    // Each try uses a new socket, and the inner wait ends on success or refusal, so a refused try
    // is over quickly and the next one follows until the port listens again.
    EXPECT_TRUE(waitUntil([&] {
        QTcpSocket again;
        again.connectToHost(QHostAddress::LocalHost, server->tcpPort());
        waitUntil([&] {
            return again.state() == QAbstractSocket::ConnectedState ||
                   again.state() == QAbstractSocket::UnconnectedState;
        });
        return again.state() == QAbstractSocket::ConnectedState;
    }));
}

TEST_F(ServerTest, ARestartDropsEveryConnection) {
    // A pause of one minute keeps the server away for the rest of the test, so the closed links
    // are the work of the restart itself.
    options.rebootMs = 60000;
    start();
    auto asking = connectTcp();
    auto other = connectTcp();
    ask(*other, "start-login admin admin\r", "Login ok");
    ask(*asking, "start-login admin admin\r", "Login ok");
    asking->write("reboot-system\r");
    // Whoever was connected before the restart cannot go on talking to the old gateway.
    EXPECT_TRUE(waitUntil([&] { return other->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return asking->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ServerTest, ASavedConfigurationSurvivesInTheStateFile) {
    options.statePath = dir.filePath("state.cfg");
    start();
    auto socket = connectTcp();
    ask(*socket, "start-login admin admin\r", "Login ok");
    // The script may follow only after "ready", which shows that the gateway has gone over to
    // taking lines.
    ask(*socket, "write-system\r!START-TAG!\r", "ready");
    QByteArray script;
    for (const QByteArray& line : printScript(GatewayConfig::sample())) {
        // replace() changes the array in place, so it works on a copy of the constant line. Lines
        // without the address pass through unchanged, and CR ends each as if it were typed.
        script += QByteArray(line).replace("192.168.10.5", "192.168.10.6") + "\r";
    }
    // The tag comes twice, once as the echo of the typed line and once as the gateway's own end
    // mark. Waiting for a single one could stop at the echo, before the script has been dealt
    // with.
    EXPECT_TRUE(ask(*socket, script + "!END-TAG!\r", "!END-TAG!\r\n!END-TAG!\r\n")
                    .endsWith("!END-TAG!\r\n!END-TAG!\r\n"));
    GatewayConfig loaded = GatewayConfig::sample();
    QString error;
    ASSERT_TRUE(GatewayServer::loadConfig(options.statePath, &loaded, &error))
        << error.toStdString();
    EXPECT_EQ(loaded.gatekeepers, QList<QByteArray>{"192.168.10.6"});
}

TEST_F(ServerTest, ThePseudoTerminalIsASerialLine) {
    options.tcp = false;
    options.ptyPath = dir.filePath("gw-serial").toLocal8Bit();
    start();
    // O_NOCTTY keeps the line from becoming the controlling terminal of the test process.
    // O_NONBLOCK lets read() return at once when nothing is there; a blocking read would stop the
    // event loop inside waitUntil().
    const int fd = ::open(options.ptyPath.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode turns off echo, line buffering and the translation of CR and LF, so the bytes
    // compared below are the ones the server wrote. The current settings are fetched first because
    // cfmakeraw() changes only some fields.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    // 24 bytes of login and 10 of get-model, each with its CR, make 34; a short write would leave
    // the second command incomplete.
    ASSERT_EQ(::write(fd, "start-login admin admin\rget-model\r", 34), 34);
    QByteArray got;
    waitUntil([&] {
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // With nothing to read, n is -1 on the non-blocking descriptor; the condition is then
        // simply tried again.
        if (n > 0) {
            got.append(buffer, static_cast<int>(n));
        }
        return got.contains("!END-TAG!\r\n");
    });
    ::close(fd);
    EXPECT_TRUE(got.contains("Login ok\r\nget-model\r\nmodel ZV-200\r\n!END-TAG!\r\n"));
}

TEST(SimulatorProcess, StartsFromTheCommandLineAndTellsItsPort) {
    QTemporaryDir dir;
    QProcess sim;
    sim.start(QStringLiteral(GATEWAY_SIM_PATH),
              {"--listen", "127.0.0.1:0", "--pty", dir.filePath("serial"), "--eol", "lf", "--chunk",
               "5", "--delay-ms", "5", "--model", "QX820"});
    ASSERT_TRUE(sim.waitForStarted());
    QByteArray banner;
    // Output comes in pieces, so it is gathered until the serial line is announced; by then the
    // line with the port must be there too, since only the first line is parsed.
    ASSERT_TRUE(waitUntil([&] {
        banner += sim.readAllStandardOutput();
        return banner.contains("serial line at");
    }));
    const QByteArray first = banner.split('\n').value(0);
    ASSERT_TRUE(first.startsWith("gateway-sim: listening on 127.0.0.1:"));
    // Takes what follows the last colon: a line ending in ":40123" gives 40123. toUShort() returns
    // 0 for text that is no port number, which the next check catches.
    const quint16 port = first.mid(first.lastIndexOf(':') + 1).toUShort();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(QFileInfo(dir.filePath("serial")).isSymLink());

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write("start-login admin admin\rget-model\r");
    QByteArray got;
    waitUntil([&] {
        got += socket.readAll();
        // The tag ends in a bare LF here because of "--eol lf"; the comparison below fails if a CR
        // slips in.
        return got.contains("!END-TAG!\n");
    });
    EXPECT_TRUE(got.endsWith("get-model\nmodel QX820\n!END-TAG!\n")) << got.constData();

    // terminate() sends SIGTERM. A process killed by it would count as crashed and leave the
    // serial link behind, so the checks below need the program to handle the signal and clean up.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("serial")));
}

TEST(SimulatorProcess, RejectsABadConfigurationFileWithItsLine) {
    QTemporaryDir dir;
    QFile file(dir.filePath("bad.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("dhcp-list 0 type server\nservice gopherd\n");
    // Closing writes out QFile's buffer before the simulator opens the file.
    file.close();
    QProcess sim;
    sim.start(QStringLiteral(GATEWAY_SIM_PATH),
              {"--listen", "127.0.0.1:0", "--config", file.fileName()});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(sim.readAllStandardError().contains("line 2: unknown service"));
}

namespace {

// A simulator process and the TCP ports it reports, each with its fault ("silent",
// "dropping"; empty for a sound gateway).
struct SimProcess {
    explicit SimProcess(const QStringList& arguments, int gateways) {
        process.start(QStringLiteral(GATEWAY_SIM_PATH), arguments);
        process.waitForStarted();
        QByteArray banner;
        // Waits for one line per expected gateway, or for the process to end, so a failed start
        // does not use up the whole wait. Callers check ports.size() to learn how many came.
        waitUntil([&] {
            banner += process.readAllStandardOutput();
            return banner.count('\n') >= gateways || process.state() == QProcess::NotRunning;
        });
        for (const QByteArray& line : banner.split('\n')) {
            if (line.startsWith("gateway-sim: listening on 127.0.0.1:")) {
                // For "...127.0.0.1:40123 (silent)" the words are "40123" and "(silent)", giving
                // port 40123 and fault "silent". A line without a second word yields an empty
                // fault through value(1), so both lists stay the same length.
                const QList<QByteArray> words = line.mid(line.lastIndexOf(':') + 1).split(' ');
                ports << words[0].toUShort();
                faults << QByteArray(words.value(1)).replace('(', "").replace(')', "");
            }
        }
    }
    ~SimProcess() {
        process.terminate();
        // Waiting for the end lets the ports go before the next process starts, and keeps QProcess
        // from being destroyed while its program runs.
        process.waitForFinished(10000);
    }
    QProcess process;
    QList<quint16> ports;
    QList<QByteArray> faults;
};

// The first of `count` loopback ports in a row that are free now. They are looked for below
// the range the system hands out for port 0 and for outgoing connections
// (net.ipv4.ip_local_port_range), from a random place: in that range, other tests' servers and
// clients, and any fleet run on the machine, take ports all the time. 0 when none is found.
quint16 freePortRow(int count, int tries = 500) {
    // The usual Linux start of the range, used when the file cannot be read.
    int handedOutFrom = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        // The file holds two numbers parted by white space; simplified() turns that into one
        // blank, and the first number is the lower end.
        handedOutFrom = range.readAll().simplified().split(' ').value(0).toInt();
    }
    constexpr int kLowest = 10000;
    // For count 2 and a range from 32768 this gives (32768 - 10000) / 2 = 11384 rows. The lower
    // bound leaves at least one row even when the number read is 0 or very low, as bounded() needs
    // a positive limit.
    const int rows = (qBound(kLowest + count, handedOutFrom, 65536) - kLowest) / count;
    const int first = QRandomGenerator::global()->bounded(rows);
    for (int k = 0; k < qMin(rows, tries); ++k) {
        // Rows do not overlap, and the search wraps round to the lowest one. In the example the
        // last row starts at 10000 + 11383 * 2 = 32766 and ends at 32767, just below the range.
        const int base = kLowest + ((first + k) % rows) * count;
        bool free = true;
        for (int i = 0; i < count && free; ++i) {
            // Lives for one pass only, so the port is released again at once. The result tells
            // what was free at that moment and reserves nothing.
            QTcpServer server;
            free = server.listen(QHostAddress::LocalHost, static_cast<quint16>(base + i));
        }
        if (free) {
            return static_cast<quint16>(base);
        }
    }
    return 0;
}

// Holds a whole conversation on a link of its own: the bytes go out in one write without waiting
// for prompts, and the link closes on return. The result is empty if no connection came about, and
// partial if `until` did not arrive in time.
QByteArray converse(quint16 port, const QByteArray& bytes, const QByteArray& until) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
        return {};
    }
    socket.write(bytes);
    QByteArray got;
    waitUntil([&] {
        got += socket.readAll();
        return got.contains(until);
    });
    return got;
}

}  // namespace

TEST(SimulatorProcess, ManyGatewaysKeepEachItsOwnConfiguration) {
    SimProcess sim({"--listen", "127.0.0.1:0", "--gateways", "3"}, 3);
    ASSERT_EQ(sim.ports.size(), 3);
    QByteArray script;
    for (const QByteArray& line : printScript(GatewayConfig::sample())) {
        script += QByteArray(line).replace("zorv-gw", "second-gw") + "\r";
    }
    // Only the second gateway is given the new name; the reads below use new links, so they see
    // what was stored and not what one session remembers.
    ASSERT_TRUE(
        converse(sim.ports[1],
                 "start-login admin admin\rwrite-system\r!START-TAG!\r" + script + "!END-TAG!\r",
                 "!END-TAG!\r\n!END-TAG!\r\n")
            .endsWith("!END-TAG!\r\n!END-TAG!\r\n"));
    const QByteArray ask = "start-login admin admin\rget-voip\r";
    EXPECT_TRUE(converse(sim.ports[1], ask, "!END-TAG!").contains("h323-id second-gw"));
    // The neighbours on either side must still have the name from the sample.
    for (int i : {0, 2}) {
        const QByteArray other = converse(sim.ports[i], ask, "!END-TAG!");
        EXPECT_TRUE(other.contains("h323-id zorv-gw")) << i;
    }
}

TEST(SimulatorProcess, ManyGatewaysListenOnConsecutivePortsFromTheGivenOne) {
    // Two ports that are free now; another program may take one before the simulator does,
    // so a few rows are tried.
    std::unique_ptr<SimProcess> sim;
    quint16 base = 0;
    // A start counts only when both ports were reported; otherwise a new row is looked for and
    // another process started.
    for (int tries = 0; tries < 10 && (!sim || sim->ports.size() != 2); ++tries) {
        base = freePortRow(2);
        ASSERT_NE(base, 0);
        sim = std::make_unique<SimProcess>(
            QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(base), "--gateways", "2"},
            2);
    }
    ASSERT_TRUE(sim);
    ASSERT_EQ(sim->ports, (QList<quint16>{base, static_cast<quint16>(base + 1)}));
    EXPECT_TRUE(converse(base + 1, "start-login admin admin\r", "Login ok").contains("Login ok"));
}

// Faulty gateways among many for fleet runs: spread over the ports and named where the ports
// are told; the silent ones take a connection and say nothing, the dropping ones close each
// link in the middle of a read.
TEST(SimulatorProcess, SilentAndDroppingGatewaysAreSpreadAndNamed) {
    SimProcess sim({"--listen", "127.0.0.1:0", "--gateways", "10", "--silent-gateways", "2",
                    "--dropping-gateways", "1", "--drop-after", "300"},
                   10);
    ASSERT_EQ(sim.ports.size(), 10);
    // Two silent and one dropping out of ten leave seven with an empty fault.
    EXPECT_EQ(sim.faults.count("silent"), 2);
    EXPECT_EQ(sim.faults.count("dropping"), 1);
    EXPECT_EQ(sim.faults.count(""), 7);
    // Two neighbours would fail here: silent gateways at 2 and 3 give 2 against 3 - 1. At 0 and 5
    // the check compares 0 with 4 and passes.
    EXPECT_NE(sim.faults.indexOf("silent"), sim.faults.lastIndexOf("silent") - 1);
    const QByteArray read = "start-login admin admin\rget-wan\rget-lan\rget-voip\r";
    for (int i = 0; i < sim.ports.size(); ++i) {
        SCOPED_TRACE(i);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sim.ports[i]);
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(read);
        QByteArray got;
        if (sim.faults[i] == "silent") {
            pumpFor(100);
            EXPECT_TRUE(socket.readAll().isEmpty());
            continue;
        }
        waitUntil([&] {
            got += socket.readAll();
            // One end tag for each of the three reads, or a link that closed before.
            return got.count("!END-TAG!") == 3 || socket.state() != QAbstractSocket::ConnectedState;
        });
        got += socket.readAll();
        if (sim.faults[i] == "dropping") {
            // Exactly the number given to --drop-after. The gateways without a fault must send
            // their three answers in full although the same option was on the command line.
            EXPECT_EQ(got.size(), 300);
            EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
        } else {
            EXPECT_EQ(got.count("!END-TAG!"), 3);
        }
    }
}

// A port of the many that another program holds is named, and the other gateways are served.
TEST(SimulatorProcess, APortThatIsTakenIsNamedAndTheOthersServed) {
    std::unique_ptr<SimProcess> sim;
    QTcpServer holder;
    quint16 base = 0;
    for (int tries = 0; tries < 10 && (!sim || sim->ports.size() != 2); ++tries) {
        base = freePortRow(3);
        ASSERT_NE(base, 0);
        // A QTcpServer that is already listening refuses a second listen(), so the port held for
        // the previous try is let go first.
        holder.close();
        // Takes the middle port of the row, the one meant for gateway 2 of 3. If another program
        // was quicker, a new row is tried.
        if (!holder.listen(QHostAddress::LocalHost, base + 1)) {
            continue;
        }
        sim = std::make_unique<SimProcess>(
            QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(base), "--gateways", "3"},
            2);
    }
    ASSERT_TRUE(sim);
    // The gap stays: the third gateway keeps base + 2 and does not move down to fill the place.
    ASSERT_EQ(sim->ports, (QList<quint16>{base, static_cast<quint16>(base + 2)}));
    QByteArray said;
    // SimProcess reads only standard output, so the complaints on standard error are still there
    // to be gathered.
    waitUntil([&] {
        said += sim->process.readAllStandardError();
        return said.contains("serving 2 of 3 gateways");
    });
    EXPECT_TRUE(said.contains(QStringLiteral("port %1 on 127.0.0.1 is taken: another program "
                                             "listens on it; gateway 2 of 3 is not served")
                                  .arg(base + 1)
                                  .toLatin1()))
        << said.constData();
    EXPECT_EQ(sim->process.state(), QProcess::Running);
    EXPECT_TRUE(converse(base + 2, "start-login admin admin\r", "Login ok").contains("Login ok"));
}

TEST(SimulatorProcess, ManyGatewaysRefuseASharedSerialLineOrStateFile) {
    QTemporaryDir dir;
    // The first two cases combine two gateways with one serial line or one state file; the third
    // gives --gateways again with 0. Each must end with code 2 and a message that names the
    // option.
    for (const QStringList& extra :
         {QStringList{"--pty", dir.filePath("serial")}, QStringList{"--state", dir.filePath("s")},
          QStringList{"--gateways", "0"}}) {
        QProcess sim;
        sim.start(QStringLiteral(GATEWAY_SIM_PATH),
                  QStringList{"--listen", "127.0.0.1:0", "--gateways", "2"} + extra);
        ASSERT_TRUE(sim.waitForFinished(10000));
        EXPECT_EQ(sim.exitCode(), 2) << extra.join(' ').toStdString();
        EXPECT_TRUE(sim.readAllStandardError().contains("--gateways"))
            << extra.join(' ').toStdString();
    }
}
