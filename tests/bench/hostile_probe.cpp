#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "link/U_connection.h"
#include "link/U_debug.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/link_fixture.h"
#include "tests/support/process_memory.h"
#include "tests/support/test_directory.h"
#include "view/form_window.h"

// One flood from a hostile gateway against the real windows, in a process of its own:
// the peak resident size above the idle windows and the longest time the event loop did
// not turn (the largest gap between two runs of a repeating zero-timer).
//   hostile_probe version-lf | status-cr | voice-ports | unread-save-tcp | unread-save-pty
namespace {

void waitFor(const std::function<bool()>& done) {
    waitUntil(done, 300000);
}

void versionLineEnds(TF_Connection& c) {
    TcpFarEnd far;
    far.attach(c);
    const QByteArray flood = "get-version\n" + QByteArray(100 * 1000, '\n');
    far.write(flood);
    waitFor([&] {
        far.peer->readAll();
        return c.ClientSocket.bytesReceived() == quint64(flood.size());
    });
}

void statusLines(TF_Connection& c) {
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
    waitFor([&] { return c.ClientSocket.bytesReceived() == quint64(flood.size()); });
}

void voicePorts(TF_Connection& c) {
    TcpFarEnd far;
    far.attach(c);
    F_zorv_config_main->PageControl1.selectPage(
        F_zorv_config_main->PageControl1.pages().indexOf(&F_zorv_config_main->Tab_VoIP));
    QByteArray flood = "get-voip\r\n";
    for (int i = 0; i < 10000; ++i) {
        flood += "voice-port 0/" + QByteArray::number(i) + "\r\n";
    }
    far.write(flood);
    waitFor([&] { return c.ClientSocket.bytesReceived() == quint64(flood.size()); });
}

QByteArray startTags() {
    QByteArray tags;
    for (int i = 0; i < 80000; ++i) {
        tags += "!START-TAG!\r\n";
    }
    return tags;
}

void unreadSaveTcp(TF_Connection& c) {
    TcpFarEnd far;
    far.attach(c);
    far.stopReading();
    c.beginSave();
    far.write(startTags());
    waitFor([&] { return !c.ClientSocket.active(); });
}

void unreadSavePty(TF_Connection& c) {
    SerialFarEnd far;
    far.attach(c);
    c.beginSave();
    const QByteArray tags = startTags();
    qsizetype done = 0;
    while (done < tags.size() && c.ComPort.connected()) {
        const ssize_t n = ::write(far.pty.masterFd(), tags.constData() + done, tags.size() - done);
        done += qMax<ssize_t>(0, n);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    waitFor([&] { return !c.ComPort.connected(); });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestDirectory directory;
    FakeMessageBoxes boxes;
    const std::map<QByteArray, std::function<void(TF_Connection&)>> floods{
        {"version-lf", versionLineEnds},    {"status-cr", statusLines},
        {"voice-ports", voicePorts},        {"unread-save-tcp", unreadSaveTcp},
        {"unread-save-pty", unreadSavePty},
    };
    const auto flood = floods.find(argc > 1 ? QByteArray(argv[1]) : QByteArray());
    if (flood == floods.end()) {
        std::fprintf(stderr,
                     "usage: hostile_probe version-lf|status-cr|voice-ports|"
                     "unread-save-tcp|unread-save-pty\n");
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
    flood->second(*F_Connection);
    const qint64 total = clock.nsecsElapsed();
    turn.stop();
    std::printf("flood=%s idle_kb=%lld peak_above_idle_kb=%lld longest_gap_ms=%.1f total_ms=%.1f\n",
                flood->first.constData(), idleKb, processMemoryKb("VmHWM") - idleKb,
                double(longestGap) / 1e6, double(total) / 1e6);
    return 0;
}
