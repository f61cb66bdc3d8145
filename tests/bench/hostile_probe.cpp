#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "app/U_connection.h"
#include "app/U_debug.h"
#include "app/U_login.h"
#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "configuration/script_file.h"
#include "gateway/line_rules.h"
#include "gateway/script_writer.h"
#include "tests/support/chosen_file.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/link_fixture.h"
#include "tests/support/process_memory.h"
#include "tests/support/test_directory.h"
#include "tools/gateway-sim/gateway_server.h"
#include "view/form_window.h"

// One flood from a hostile gateway against the real windows, in a process of its own:
// the peak resident size above the idle windows and the longest time the event loop did
// not turn (the largest gap between two runs of a repeating zero-timer).
//   hostile_probe version-lf | status-cr | voice-ports | unread-save-tcp | unread-save-pty |
//                 import-lines | import-random | import-largest | huge-tokens |
//                 long-status-lines | long-voice-ports
namespace {

// Allows five minutes and drops the result, so a load that never completes still gets its line
// printed.
void waitFor(const std::function<bool()>& done) {
    waitUntil(done, 300000);
}

void versionLineEnds(GatewaySession& c) {
    TcpFarEnd far;
    far.attach(c);
    const QByteArray flood = "get-version\n" + QByteArray(100 * 1000, '\n');
    far.write(flood);
    waitFor([&] {
        far.peer->readAll();
        return c.bytesReceived() == quint64(flood.size());
    });
}

void statusLines(GatewaySession& c) {
    TcpFarEnd far;
    far.attach(c);
    F_zorv_config_main->PageControl1.selectPage(F_zorv_config_main->PageControl1.pages().indexOf(
        &F_zorv_config_main->Tab_Status_information));
    c.Status_Mode = true;
    QByteArray flood;
    for (int i = 0; flood.size() < 2 * 1024 * 1024; ++i) {
        flood += "up " + QByteArray::number(i) + "\r";
    }
    far.write(flood);
    waitFor([&] { return c.bytesReceived() == quint64(flood.size()); });
}

void voicePorts(GatewaySession& c) {
    TcpFarEnd far;
    far.attach(c);
    F_zorv_config_main->PageControl1.selectPage(
        F_zorv_config_main->PageControl1.pages().indexOf(&F_zorv_config_main->Tab_VoIP));
    QByteArray flood = "get-voip\r\n";
    for (int i = 0; i < 10000; ++i) {
        flood += "voice-port 0/" + QByteArray::number(i) + "\r\n";
    }
    far.write(flood);
    waitFor([&] { return c.bytesReceived() == quint64(flood.size()); });
}

// One line of 2,048 tokens of 64 KB each: without a bound in bytes the vector would hold
// 128 MiB. The link is closed once the line's tokens reach the framer's bound.
void hugeTokens(GatewaySession& c) {
    TcpFarEnd far;
    far.attach(c);
    const QByteArray token(64 * 1024, 't');
    int written = 0;
    waitFor([&] {
        while (written < kArgvSize && far.peer->bytesToWrite() < (1 << 20) &&
               far.peer->state() == QAbstractSocket::ConnectedState) {
            far.peer->write(token + ' ');
            ++written;
        }
        return !c.linkOpen() || written == kArgvSize;
    });
}

// More status lines than the status page keeps, each longer than a line collects.
void longStatusLines(GatewaySession& c) {
    TcpFarEnd far;
    far.attach(c);
    F_zorv_config_main->PageControl1.selectPage(F_zorv_config_main->PageControl1.pages().indexOf(
        &F_zorv_config_main->Tab_Status_information));
    c.Status_Mode = true;
    const QByteArray line = QByteArray(GatewaySession::kTokenLimit + 100, 's') + "\r";
    constexpr int kLines = 12000;
    int written = 0;
    waitFor([&] {
        while (written < kLines && far.peer->bytesToWrite() < (1 << 20)) {
            far.peer->write(line);
            ++written;
        }
        return c.bytesReceived() == quint64(line.size()) * kLines;
    });
}

// The most voice ports the grid takes, each named by a token as long as a token may be, with
// a phone number as long.
void longVoicePorts(GatewaySession& c) {
    TcpFarEnd far;
    far.attach(c);
    F_zorv_config_main->PageControl1.selectPage(
        F_zorv_config_main->PageControl1.pages().indexOf(&F_zorv_config_main->Tab_VoIP));
    QByteArray flood = "get-voip\r\n";
    const QByteArray longest(GatewaySession::kTokenLimit - 8, '7');
    for (int i = 0; i < kMaxVoicePorts; ++i) {
        const QByteArray port = QByteArray::number(i) + longest;
        flood += "voice-port " + port + "\r\ndial-peer voice " + QByteArray::number(i) +
                 " pots\r\ndestination-pattern " + longest + "\r\nport " + port + "\r\n";
    }
    far.write(flood);
    waitFor([&] { return c.bytesReceived() == quint64(flood.size()); });
}

QByteArray startTags() {
    QByteArray tags;
    // 80,000 tags of 13 bytes make 1,040,000 bytes.
    for (int i = 0; i < 80000; ++i) {
        tags += "!START-TAG!\r\n";
    }
    return tags;
}

void unreadSaveTcp(GatewaySession& c) {
    TcpFarEnd far;
    far.attach(c);
    far.stopReading();
    c.beginSave();
    const QByteArray tags = startTags();
    far.write(tags);
    waitFor([&] { return !c.linkOpen() || c.bytesReceived() == quint64(tags.size()); });
}

void unreadSavePty(GatewaySession& c) {
    SerialFarEnd far;
    far.attach(c);
    c.beginSave();
    const QByteArray tags = startTags();
    qsizetype done = 0;
    while (done < tags.size() && c.linkOpen()) {
        const ssize_t n = ::write(far.pty.masterFd(), tags.constData() + done, tags.size() - done);
        done += qMax<ssize_t>(0, n);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    waitFor([&] { return !c.linkOpen() || c.bytesReceived() == quint64(tags.size()); });
}

// Imports in the window after a complete read from an in-process gateway: a file of half a
// million short lines under the old 1 MiB limit, 1 MiB of random bytes, and the largest
// configuration the gateway holds (1,024 voice ports, each with its dial peer).

// The gateway read before an Import, outside the measured time.
std::unique_ptr<gwsim::GatewayServer> g_gateway;

void readGateway(GatewaySession& c) {
    gwsim::GatewayConfig config = gwsim::GatewayConfig::sample();
    gwsim::ServerOptions options;
    // Port 0 lets the system pick a free one, which tcpPort() reports after the start.
    options.port = 0;
    g_gateway = std::make_unique<gwsim::GatewayServer>(config, options);
    QString error;
    g_gateway->start(&error);
    bool read = false;
    // Connected before the first click, so the signal can't come before there is something to
    // receive it.
    QObject::connect(&c, &GatewaySession::readFinished, [&] { read = true; });
    F_zorv_config_main->BB_Connect.click();
    F_Connection->RB_TCP.click();
    F_Connection->ED_host.setText("127.0.0.1");
    F_Connection->ED_TCP.setText(QByteArray::number(g_gateway->tcpPort()));
    F_Connection->BB_Connect.click();
    F_Login->ED_ID.setText("admin");
    F_Login->ED_Password.setText("admin");
    F_Login->BB_OK.click();
    waitFor([&] { return read; });
}

QByteArray g_importFile;

void importFile(GatewaySession&) {
    ChosenFile chosen(g_importFile);
    F_zorv_config_main->shortcut(TF_zorv_config_main::kImportShortcut);
    // The import runs in one handler: the event loop's next turn measures how long it held.
    pumpFor(20);
}

QByteArray manyLines() {
    QByteArray text;
    // Stops at exactly 1 MiB, which is 524,288 lines of two bytes.
    while (text.size() + 2 <= 1024 * 1024) {
        text += "x\n";
    }
    return text;
}

QByteArray randomBytes() {
    QByteArray bytes(1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so results can be compared. It must not be
    // zero, because the shifts and exclusive-ors would then yield only zeros.
    quint32 state = 2463534242u;
    for (char& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<char>(state);
    }
    return bytes;
}

// Builds the script from the live window by filling its phone grid for a moment, then puts the old
// rows back. Only columns 0 and 2 are changed, so only these are saved.
QByteArray largestConfiguration() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    StringGrid& grid = m.SG_VoIP_Phone_number;
    const int rows = grid.rowCount();
    QList<QByteArray> cells;
    for (int row = 0; row < rows; ++row) {
        cells << grid.cell(0, row) << grid.cell(2, row);
    }
    // Row 0 is left as it is, so port 0 goes to row 1, port 1 to row 2, and so on.
    grid.setRowCount(kMaxVoicePorts + 1);
    for (int port = 0; port < kMaxVoicePorts; ++port) {
        grid.setCell(0, port + 1, "0/" + QByteArray::number(port));
        // Adding the port to a large base gives each port a different number of the same great
        // length.
        grid.setCell(2, port + 1, QByteArray::number(10000000000000000LL + port) + "0123");
    }
    const QByteArray text = joinScriptLines(configurationScript(m));
    grid.setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        // Each row was stored as two entries, so row 3 comes back from cells 6 and 7.
        grid.setCell(0, row, cells[row * 2]);
        grid.setCell(2, row, cells[row * 2 + 1]);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDirectory directory;
    FakeMessageBoxes boxes;
    const std::map<QByteArray, std::function<void(GatewaySession&)>> floods{
        {"version-lf", versionLineEnds},      {"status-cr", statusLines},
        {"voice-ports", voicePorts},          {"unread-save-tcp", unreadSaveTcp},
        {"unread-save-pty", unreadSavePty},   {"import-lines", importFile},
        {"import-random", importFile},        {"import-largest", importFile},
        {"huge-tokens", hugeTokens},          {"long-status-lines", longStatusLines},
        {"long-voice-ports", longVoicePorts},
    };
    const auto flood = floods.find(argc > 1 ? QByteArray(argv[1]) : QByteArray());
    if (flood == floods.end()) {
        std::fprintf(stderr,
                     "usage: hostile_probe version-lf|status-cr|voice-ports|"
                     "unread-save-tcp|unread-save-pty|import-lines|import-random|"
                     "import-largest|huge-tokens|long-status-lines|long-voice-ports\n");
        return 2;
    }
    WindowSet windows;
    std::vector<std::unique_ptr<FormWindow>> views;
    for (Form* f : windows.forms()) {
        views.push_back(std::make_unique<FormWindow>(f));
    }
    F_zorv_config_main->show();
    F_Debug->show();
    pumpFor(200);
    if (flood->first.startsWith("import-")) {
        readGateway(F_zorv_config_main->session());
        const QByteArray contents = flood->first == "import-lines"    ? manyLines()
                                    : flood->first == "import-random" ? randomBytes()
                                                                      : largestConfiguration();
        g_importFile = directory.filePath("import.cfg").toLocal8Bit();
        QFile file(QString::fromLocal8Bit(g_importFile));
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        file.close();
        pumpFor(200);
    }
    // Each copy of the script ends with the end tag the utility sends.
    int scriptCopies = 0;
    F_zorv_config_main->session().byteTap = [&](bool outgoing, const QByteArray& bytes) {
        scriptCopies += outgoing ? static_cast<int>(bytes.count("!END-TAG!\r")) : 0;
    };

    resetPeakMemory();
    const qint64 idleKb = processMemoryKb("VmRSS");

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, &turn, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = qMax(longestGap, now - last);
        last = now;
    });
    turn.start(0);
    flood->second(F_zorv_config_main->session());
    const qint64 total = clock.nsecsElapsed();
    turn.stop();
    F_zorv_config_main->session().byteTap = nullptr;
    std::printf(
        "flood=%s idle_kb=%lld peak_above_idle_kb=%lld longest_gap_ms=%.1f total_ms=%.1f "
        "script_copies=%d boxes=%d\n",
        flood->first.constData(), idleKb, processMemoryKb("VmHWM") - idleKb,
        double(longestGap) / 1e6, double(total) / 1e6, scriptCopies,
        static_cast<int>(boxes.shown.size()));
    for (const auto& box : boxes.shown) {
        std::fprintf(stderr, "box: %.120s\n", box.text.constData());
    }
    g_gateway.reset();
    return 0;
}
