#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "gateway/line_rules.h"
#include "gateway/request_code.h"
#include "tests/support/link_fixture.h"
#include "tests/support/process_memory.h"
#include "toolkit/memo.h"
#include "view/form_window.h"

namespace {

// The most a flood may add to the resident size, in kB.
constexpr qint64 kFloodMemoryKb = 64 * 1024;

// A broken or hostile gateway against the real windows: the far end floods, the windows
// must stay within their bounds and the memory within kFloodMemoryKb of where it started.
class HostilePeer : public WindowTest {
protected:
    void SetUp() override {
        mainWindow = std::make_unique<FormWindow>(&main());
        debugWindow = std::make_unique<FormWindow>(&debug());
        useShortMessageTexts(main());
        main().show();
        debug().show();
        pumpFor(20);
        startMemoryWatch();
    }

    void TearDown() override {
        debugWindow.reset();
        mainWindow.reset();
        WindowTest::TearDown();
    }

    void startMemoryWatch() {
        resetPeakMemory();
        idleKb = processMemoryKb("VmRSS");
    }

    void expectMemoryBounded() {
#ifndef __SANITIZE_ADDRESS__
        // (AddressSanitizer holds freed memory back, so the resident size says nothing there.)
        EXPECT_LT(processMemoryKb("VmHWM") - idleKb, kFloodMemoryKb)
            << "kB above idle at the flood's peak";
#endif
    }

    template <typename W>
    W* widget(QWidget& window, const char* name) {
        pumpFor(20);
        return window.findChild<W*>(QString::fromLatin1(name));
    }

    // Writes everything to the far end and waits until the utility has taken all of it.
    void flood(TcpFarEnd& far, const QByteArray& bytes) {
        const quint64 before = session().bytesReceived();
        far.write(bytes);
        ASSERT_TRUE(waitUntil(
            [&] { return session().bytesReceived() - before == quint64(bytes.size()); }, 120000));
    }

    std::unique_ptr<FormWindow> mainWindow, debugWindow;
    qint64 idleKb = 0;
};

}  // namespace

TEST_F(HostilePeer, LineEndsAfterTheVersionStepKeepTheTraceAtItsScrollback) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    // After the version echo every line end sends six blanks and logs six lines.
    constexpr int kLineEnds = 100 * 1000;
    QByteArray sent;
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, &drain, [&] { sent += far.peer->readAll(); });
    drain.start(1);
    flood(far, "get-version\n" + QByteArray(kLineEnds, '\n'));
    sent += far.readRest();
    drain.stop();
    EXPECT_EQ(sent.count(' '), 6 * (kLineEnds + 1));
    EXPECT_EQ(sent.count(' '), sent.size());
    const QList<QByteArray>& lines = debug().Display.lines();
    EXPECT_EQ(lines.size(), Memo::kDefaultMaxLines);
    EXPECT_EQ(lines.last(), "Send_Message :  ");
    auto* shown = widget<QPlainTextEdit>(*debugWindow, "Display");
    ASSERT_NE(shown, nullptr);
    EXPECT_LE(shown->blockCount(), Memo::kDefaultMaxLines);
    expectMemoryBounded();
}

TEST_F(HostilePeer, ShortStatusLinesKeepTheStatusTextAtItsScrollback) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    main().PageControl1.selectPage(6);
    session().Status_Mode = true;
    QByteArray lines;
    int count = 0;
    while (lines.size() < 2 * 1024 * 1024) {
        lines += "up " + QByteArray::number(count++) + "\r";
    }
    flood(far, lines);
    const QList<QByteArray>& text = main().M_State_Info.lines();
    // (The page's refresh may empty the text during the flood.)
    EXPECT_LE(text.size(), Memo::kDefaultMaxLines);
    EXPECT_EQ(text.last(), "up " + QByteArray::number(count - 1));
    auto* shown = widget<QPlainTextEdit>(*mainWindow, "M_State_Info");
    ASSERT_NE(shown, nullptr);
    EXPECT_LE(shown->blockCount(), Memo::kDefaultMaxLines);
    expectMemoryBounded();
}

TEST_F(HostilePeer, VoicePortsBeyondTheMaximumAreIgnoredInTheGridAndItsView) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    main().PageControl1.selectPage(main().PageControl1.pages().indexOf(&main().Tab_VoIP));
    QByteArray lines = "get-voip\r\n";
    for (int i = 0; i < 10000; ++i) {
        lines += "voice-port 0/" + QByteArray::number(i) + "\r\n";
    }
    flood(far, lines);
    const StringGrid& grid = main().SG_VoIP_Phone_number;
    // The heading row and one row for each port up to the maximum.
    EXPECT_EQ(grid.rowCount(), kMaxVoicePorts + 1);
    EXPECT_EQ(grid.cell(0, kMaxVoicePorts), "0/" + QByteArray::number(kMaxVoicePorts - 1));
    auto* shown = widget<QTableWidget>(*mainWindow, "SG_VoIP_Phone_number");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rowCount(), grid.rowCount());
    expectMemoryBounded();
}

// The far end asks for the script again and again and never reads: one script goes out,
// whatever it repeats, and what waits unsent stays within the link's limit.
class UnreadSave : public HostilePeer, public ::testing::WithParamInterface<bool> {};

TEST_P(UnreadSave, StartTagsFromAPeerThatNeverReadsSendOneScript) {
    std::unique_ptr<FarEnd> far = makeFarEnd(GetParam());
    ASSERT_TRUE(far->attach(session()));
    const Link& link = *session().link();
    auto linkOpen = [&] { return session().linkOpen(); };
    qint64 mostQueued = 0;
    int scripts = 0;
    session().byteTap = [&](bool outgoing, const QByteArray& bytes) {
        mostQueued = qMax(mostQueued, link.bytesQueued());
        scripts += outgoing && bytes == "!END-TAG!\r";
    };
    if (!GetParam()) {
        static_cast<TcpFarEnd&>(*far).stopReading();
    }
    session().beginSave();
    QByteArray tags;
    for (int i = 0; i < 80000; ++i) {
        tags += "!START-TAG!\r\n";
    }
    // The peer keeps writing while the link is open; a closed link takes nothing more.
    if (GetParam()) {
        const int fd = static_cast<SerialFarEnd&>(*far).pty.masterFd();
        qsizetype done = 0;
        while (done < tags.size() && linkOpen()) {
            const ssize_t n = ::write(fd, tags.constData() + done, tags.size() - done);
            done += qMax<ssize_t>(0, n);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    } else {
        far->write(tags);
    }
    ASSERT_TRUE(waitUntil(
        [&] { return !linkOpen() || session().bytesReceived() >= quint64(tags.size()); }, 60000));
    session().byteTap = nullptr;
    EXPECT_EQ(scripts, 1);
    EXPECT_LE(mostQueued, Link::kOutputLimit);
    EXPECT_TRUE(linkOpen());
    EXPECT_TRUE(boxes.shown.isEmpty());
    expectMemoryBounded();
}

INSTANTIATE_TEST_SUITE_P(BothLinks, UnreadSave, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

TEST_F(HostilePeer, ASerialLineThatHangsUpReturnsTheWindowToIdleWithTheLostLinkWarning) {
    // No one else holds the terminal open: closing the master is the far end hanging up.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    session().useLink(std::make_unique<SerialLink>(ptsname(master)));
    session().link()->open();
    ASSERT_TRUE(session().linkOpen());
    EXPECT_TRUE(main().BB_Disconnect.visible());
    ::close(master);
    ASSERT_TRUE(waitUntil([&] { return !session().linkOpen(); }));
    EXPECT_EQ(session().link()->closeReason(), CloseReason::Lost);
    EXPECT_TRUE(main().BB_Connect.visible());
    EXPECT_FALSE(main().BB_Disconnect.visible());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "link lost");
    auto* connect = widget<QWidget>(*mainWindow, "BB_Connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_TRUE(connect->isVisible());
}
