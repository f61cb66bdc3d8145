/*
 * Times the reading of gateway text and whole reads and saves, and sets the utility's cost against
 * that of a simulator in the same process. The receive benchmarks push text through a fake link
 * into the main form's session; FullRead and Save drive the real forms through a GatewayRun over
 * loopback. The raw benchmarks record such a run through byteTap, then replay its bytes from a
 * bare socket. The forms are reached through global pointers, so each benchmark creates its
 * WindowSet before it touches them.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "app/U_login.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/pty_pair.h"
#include "tests/support/test_directory.h"
#include "tests/support/wait.h"
#include "tests/support/window_test.h"
#include "tools/gateway-sim/gateway_server.h"
#include "transport/fake_link.h"
#include "transport/serial_link.h"

namespace {

// Typical gateway output: the VoIP response of the sample, over and over.
QByteArray responseText(int bytes) {
    const QByteArray block =
        "voice-port 0/0\r\n! FXS\r\n caller-id enable\r\n caller-id type bellcore\r\n!\r\n"
        "dial-peer voice 0 pots\r\n destination-pattern 1001\r\n port 0/0\r\n!\r\n"
        " gkip 192.168.10.5 1719 128\r\n rule 0  [2-9]T     031%01%99\r\n";
    QByteArray out;
    // Only whole blocks are added, so the result can pass the size asked for: 1 << 20 takes 5,350
    // blocks of 196 bytes and gives 1,048,600. Byte rates therefore use text.size().
    while (out.size() < bytes) {
        out += block;
    }
    return out;
}

// The text through a link, a piece at a time as any link hands it on.
void feedAll(FakeLink& link, const QByteArray& text) {
    link.write(text);
    while (link.bytesWaiting() > 0) {
        QCoreApplication::processEvents();
    }
}

// A fresh link, and the reader's counters and texts as after a connect.
FakeLink& resetReader(GatewaySession& c) {
    auto link = std::make_unique<FakeLink>(LinkKind::Tcp);
    // Taken before the move empties the pointer. It refers to the link now in the session, so a
    // caller must use the reference from its latest call.
    FakeLink& fake = *link;
    c.useLink(std::move(link));
    fake.open();
    // Qt holds back deleteLater until control returns to an event loop, and these benchmarks only
    // call processEvents. Delivered here, leftovers of the last round neither pile up nor fall
    // into the timed part.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Rows and texts would otherwise grow from round to round, and later rounds would be slower
    // than the first.
    c.counters.Voice_Port_Count = 0;
    F_zorv_config_main->SG_VoIP_Phone_number.setRowCount(2);
    F_Debug->Display.clear();
    F_zorv_config_main->M_State_Info.clear();
    return fake;
}

void ReceiveReaderMode(benchmark::State& state) {
    FakeMessageBoxes boxes;
    WindowSet windows;
    GatewaySession& c = F_zorv_config_main->session();
    const QByteArray text = responseText(1 << 20);
    const qint32 code = static_cast<qint32>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FakeLink& link = resetReader(c);
        c.Request_Code = code;
        state.ResumeTiming();
        feedAll(link, text);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetLabel(code == RequestCode::None ? "no rules" : "VoIP rules");
}
BENCHMARK(ReceiveReaderMode)
    ->Arg(RequestCode::None)
    ->Arg(RequestCode::Voip)
    ->Unit(benchmark::kMillisecond);

void ReceiveStatusMode(benchmark::State& state) {
    FakeMessageBoxes boxes;
    WindowSet windows;
    GatewaySession& c = F_zorv_config_main->session();
    const QByteArray text = responseText(1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        FakeLink& link = resetReader(c);
        c.Status_Mode = true;
        state.ResumeTiming();
        feedAll(link, text);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(ReceiveStatusMode)->Unit(benchmark::kMillisecond);

// The cost of the rules for one line alone: ready-made tokens go straight to readLine, past the
// link and the splitting into tokens.
void ReaderPerLine(benchmark::State& state) {
    FakeMessageBoxes boxes;
    WindowSet windows;
    GatewaySession& c = F_zorv_config_main->session();
    c.Request_Code = RequestCode::Wan;
    Targv line;
    line[0] = "ip";
    line[1] = "address";
    line[2] = "10.0.0.1";
    line[3] = "255.0.0.0";
    for (auto _ : state) {
        c.readLine(line);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReaderPerLine);

// One exchange with the gateway as the utility made it: each write, with the bytes the
// gateway sent back before the next one.
struct Step {
    QByteArray out;
    // Only a count: the replay waits for this many bytes and does not compare them. Zero when the
    // next write followed at once.
    qint64 in = 0;
};
using Exchange = std::vector<Step>;

// A whole read and a whole save against the simulator over loopback.
struct GatewayRun {
    // Needs a WindowSet, as it writes to the main form. Port 0 lets the system choose a free port,
    // which tcpPort() then tells.
    GatewayRun() {
        options.port = 0;
        server = std::make_unique<gwsim::GatewayServer>(gwsim::GatewayConfig::sample(), options);
        QString error;
        server->start(&error);
        F_zorv_config_main->Msg_Save_Complete = "done";
    }

    // Connect and log in; returns when the name server's end tag has been read. The time from
    // the login on (after the connect) goes to loginToEndNs.
    void read() {
        GatewaySession& c = F_zorv_config_main->session();
        bool complete = false;
        c.readerTap = [&](const LineTokens& v) {
            // The tag alone is not enough: it counts only while the name server request is the
            // current one. Once set, the flag stays set for later lines.
            complete = complete || (v[0] == "!END-TAG!" && c.Request_Code == RequestCode::Dns);
        };
        F_Connection->RB_TCP.setChecked(true);
        F_Connection->RB_Serial.setChecked(false);
        F_Connection->ED_host.setText("127.0.0.1");
        F_Connection->ED_TCP.setText(QByteArray::number(server->tcpPort()));
        F_Connection->BB_ConnectClick();
        QElapsedTimer clock;
        clock.start();
        F_Login->ED_ID.setText("admin");
        F_Login->ED_Password.setText("admin");
        F_Login->BB_OKClick();
        waitUntil([&] { return complete; }, 60000);
        loginToEndNs += clock.nsecsElapsed();
        c.readerTap = nullptr;
    }

    void save(FakeMessageBoxes& boxes) {
        // Counted before the click, so that a box shown during the click itself also ends the
        // wait.
        const int before = boxes.shown.size();
        F_zorv_config_main->BB_SaveClick();
        waitUntil([&] { return boxes.shown.size() > before; }, 60000);
    }

    void disconnect() { F_zorv_config_main->session().closeLink(); }

    // Records what the utility writes and reads while the action runs.
    Exchange record(const std::function<void()>& action) {
        // Starts with an empty write, which takes what the gateway sends first. 20 bytes in,
        // "admin" out, 30 bytes in become {"", 20} and {"admin", 30}.
        Exchange steps(1);
        F_zorv_config_main->session().byteTap = [&](bool outgoing, const QByteArray& bytes) {
            if (outgoing) {
                steps.push_back({bytes, 0});
            } else {
                steps.back().in += bytes.size();
            }
        };
        action();
        F_zorv_config_main->session().byteTap = nullptr;
        return steps;
    }

    gwsim::ServerOptions options;
    std::unique_ptr<gwsim::GatewayServer> server;
    qint64 loginToEndNs = 0;
};

// The floor: a bare socket writing the utility's bytes and waiting for the gateway's answers,
// nothing else.
struct RawClient {
    explicit RawClient(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 60000);
        // Has no effect before the socket exists, hence the wait for the connection. Without it
        // small writes could be held back to be joined, and the floor would include that delay.
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    void replay(const Exchange& steps) {
        for (const Step& step : steps) {
            if (!step.out.isEmpty()) {
                socket.write(step.out);
                socket.flush();
            }
            qint64 got = 0;
            waitUntil(
                [&] {
                    got += socket.read(buffer, sizeof buffer);
                    return got >= step.in;
                },
                60000);
        }
    }

    QTcpSocket socket;
    char buffer[4096];
};

double cpuSeconds();

// The utility's own processor time (the process's, less the simulator's) against the
// simulator's serving time; the rest of the wall time is waiting on the link.
void reportShares(benchmark::State& state, double cpu, qint64 simNs) {
    // With 10 iterations, cpu 0.5 s and 200,000,000 ns of serving, the utility has 0.3 s: 30 ms
    // against 20 ms an iteration, ratio 1.5. The two times are measured separately, so the
    // difference is kept from falling below zero, and the divisor from being zero.
    const double simSeconds = double(simNs) / 1e9;
    const double utility = qMax(0.0, cpu - simSeconds);
    state.counters["utility_cpu_ms"] = utility * 1000.0 / double(state.iterations());
    state.counters["gateway_cpu_ms"] = simSeconds * 1000.0 / double(state.iterations());
    state.counters["utility_to_gateway"] = utility / qMax(1e-9, simSeconds);
}

void FullRead(benchmark::State& state) {
    FakeMessageBoxes boxes;
    WindowSet windows;
    GatewayRun run;
    qint64 simNs = 0;
    double cpu = 0;
    quint64 wireBytes = 0;
    for (auto _ : state) {
        // The simulator's counters run on over all rounds, so each round takes the difference.
        // wireBytes is overwritten, not summed: it ends as the size of the last read.
        const qint64 busy = run.server->busyNanoseconds();
        const quint64 sent = run.server->bytesSent();
        const double before = cpuSeconds();
        run.read();
        cpu += cpuSeconds() - before;
        simNs += run.server->busyNanoseconds() - busy;
        wireBytes = run.server->bytesSent() - sent;
        state.PauseTiming();
        run.disconnect();
        state.ResumeTiming();
    }
    reportShares(state, cpu, simNs);
    state.counters["login_to_end_ms"] = double(run.loginToEndNs) / 1e6 / double(state.iterations());
    state.counters["gateway_bytes"] = double(wireBytes);
    // A byte takes ten bits on the line with its start and stop bit, so 9600 baud carry 960 bytes
    // a second: 4,800 bytes take 5 s.
    state.counters["gateway_bytes_at_9600_baud_s"] = double(wireBytes) * 10.0 / 9600.0;
}
// Much of a run is waiting on sockets, which processor time does not show; real time also sets the
// number of iterations.
BENCHMARK(FullRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void Save(benchmark::State& state) {
    FakeMessageBoxes boxes;
    FakeRowChoices review;
    WindowSet windows;
    GatewayRun run;
    run.read();
    qint64 simNs = 0;
    double cpu = 0;
    for (auto _ : state) {
        const qint64 busy = run.server->busyNanoseconds();
        const double before = cpuSeconds();
        run.save(boxes);
        cpu += cpuSeconds() - before;
        simNs += run.server->busyNanoseconds() - busy;
    }
    reportShares(state, cpu, simNs);
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->UseRealTime();

// The utility's read replayed by a bare socket, from the login on.
void RawClientRead(benchmark::State& state) {
    FakeMessageBoxes boxes;
    WindowSet windows;
    GatewayRun run;
    const Exchange steps = run.record([&] { run.read(); });
    run.disconnect();
    for (auto _ : state) {
        state.PauseTiming();
        // The connect falls into the paused part, so this time compares with login_to_end_ms of
        // FullRead, not with its whole iteration.
        auto client = std::make_unique<RawClient>(run.server->tcpPort());
        state.ResumeTiming();
        client->replay(steps);
        state.PauseTiming();
        client.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(RawClientRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The utility's save replayed by a bare socket, logged in once as the utility was.
void RawClientSave(benchmark::State& state) {
    FakeMessageBoxes boxes;
    FakeRowChoices review;
    WindowSet windows;
    GatewayRun run;
    // Recorded apart from the save, because the login is replayed once and the save in each
    // iteration.
    const Exchange login = run.record([&] { run.read(); });
    const Exchange steps = run.record([&] { run.save(boxes); });
    run.disconnect();
    RawClient client(run.server->tcpPort());
    client.replay(login);
    for (auto _ : state) {
        client.replay(steps);
    }
}
BENCHMARK(RawClientSave)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpuSeconds() {
    // The time of the whole process, user and system, over all its threads. The simulator's share
    // is in it, which reportShares takes off.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The probe waits twice 100 ms on a silent line; the waits must not spin.
void ProbeWaits(benchmark::State& state) {
    FakeMessageBoxes boxes;
    WindowSet windows;
    PtyPair silent;
    GatewaySession& c = F_zorv_config_main->session();
    c.useLink(std::make_unique<SerialLink>(silent.slavePath()));
    c.link()->open();
    double cpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        c.Comport_Connected();
        cpu += cpuSeconds() - before;
        state.PauseTiming();
        // Empties the far end of what the probe wrote, so that nothing piles up over the
        // iterations.
        silent.readNow();
        state.ResumeTiming();
    }
    state.counters["cpu_ms_per_probe"] = cpu * 1000.0 / double(state.iterations());
}
BENCHMARK(ProbeWaits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestDirectory directory;
    // Set before any benchmark creates a window, so that state goes to the test's directory and
    // not the user's.
    qputenv("XDG_STATE_HOME", QFile::encodeName(directory.filePath(QStringLiteral("state"))));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
