/*
 * Puts the utility through cut links, a gateway that never finishes, floods of input and a session
 * full of passwords, and checks that windows and session stay usable. A simulated gateway or a
 * bare TCP far end plays the other side while the tests fill in the real forms and click their
 * buttons. FaultTest measures a clean read and save first, then repeats them with the link dropped
 * at chosen byte counts. Replies arrive through the event loop, so steps that depend on them go
 * through waitUntil.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QDirIterator>
#include <QTimer>

#include "configuration/backup_folder.h"
#include "tests/support/gateway_fixture.h"
#include "tests/support/process_memory.h"

using gwsim::GatewayConfig;

namespace {

// The parameter picks the link: false for TCP, true for serial.
class FaultTest : public GatewayTest, public ::testing::WithParamInterface<bool> {
protected:
    // Connect and log in, then let the gateway talk until the read ends or the link is cut.
    void readUntilDone(gwsim::GatewayServer& server) {
        openLink(GetParam());
        if (!F_Login->visible()) {
            return;  // the drop struck during the probe
        }
        readComplete = false;
        logIn();
        waitUntil([&] { return readComplete || (server.dropped() && quiet()); }, 20000);
    }

    // The link is cut: over TCP the close event came; a serial line just falls silent.
    bool quiet() {
        if (!GetParam()) {
            return !session().linkOpen();
        }
        // There is nothing to test for on a serial line, so this gives bytes still under way time
        // to arrive and then reports quiet regardless. Callers ask server.dropped() first, which
        // keeps the pause from running before the cut.
        pumpFor(50);
        return true;
    }

    // A cut can strike at any stage, so each window is closed only if it is showing. The
    // expectations belong to the test: after every cut the main window must offer Connect again,
    // with Save and Restart disabled.
    void backToIdle() {
        if (main().BB_Disconnect.visible()) {
            main().BB_Disconnect.click();
        }
        if (conn().visible()) {
            conn().close();
        }
        if (F_Login->visible()) {
            F_Login->close();
        }
        EXPECT_TRUE(main().BB_Connect.visible());
        EXPECT_FALSE(main().BB_Save.enabled());
        EXPECT_FALSE(main().BB_Restart.enabled());
    }
};

}  // namespace

TEST_P(FaultTest, ALinkCutAnywhereInAReadOrASaveLeavesTheUtilityWhole) {
    // How many bytes a clean read and a clean save take.
    startGateway(GatewayConfig::sample());
    connectAndRead(GetParam());
    const quint64 readBytes = gateway->bytesSent();
    main().BB_Save.click();
    // A save ends with a message box, so the first box marks the point where its bytes can be
    // counted.
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    // The count runs from the gateway's start, so the read's share is taken off.
    const quint64 saveBytes = gateway->bytesSent() - readBytes;
    backToIdle();
    gateway.reset();

    QList<quint64> cuts;
    // Spreads cuts over the read: with 1200 bytes the step is 100 and the cuts fall at 1, 101 and
    // so on up to 1101.
    for (quint64 at = 1; at < readBytes; at += readBytes / 12) {
        cuts << at;
    }
    // Goes on through the save: after a read of 1200, a save of 400 bytes is cut at 1200, 1300,
    // 1400 and 1500. The minimum step of 1 keeps the loop moving when the save takes fewer than 4
    // bytes.
    for (quint64 at = readBytes; at < readBytes + saveBytes;
         at += qMax<quint64>(1, saveBytes / 4)) {
        cuts << at;
    }
    for (quint64 cut : cuts) {
        SCOPED_TRACE(cut);
        gwsim::ServerOptions options;
        // Port 0 lets the system choose a free one; tcpPort() tells which when the host fields are
        // filled in below.
        options.port = 0;
        options.ptyPath = dir.filePath("cut-" + QString::number(cut)).toLocal8Bit();
        options.dropAfter = static_cast<qint64>(cut);
        gwsim::GatewayServer server(GatewayConfig::sample(), options);
        QString error;
        ASSERT_TRUE(server.start(&error));
        gateway.reset();
        // The wait after Save takes any box as its end, so boxes from the previous cut have to go.
        boxes.shown.clear();
        main().BB_Connect.click();
        if (GetParam()) {
            conn().RB_Serial.click();
            session().setSerialPort(options.ptyPath);
        } else {
            conn().RB_TCP.click();
            conn().ED_host.setText("127.0.0.1");
            conn().ED_TCP.setText(QByteArray::number(server.tcpPort()));
        }
        conn().BB_Connect.click();
        // An early cut can end the attempt before the login window opens, and then there is
        // nothing to log in to.
        if (F_Login->visible()) {
            // The flag may still be true from an earlier read and would end the wait at once.
            readComplete = false;
            logIn();
            waitUntil([&] { return readComplete || (server.dropped() && quiet()); }, 20000);
            // Save is tried only when the whole read survived, which leaves the later cuts to
            // strike during the save.
            if (readComplete && !server.dropped()) {
                const QByteArray modelBefore = main().L_model.caption();
                main().BB_Save.click();
                waitUntil([&] { return !boxes.shown.isEmpty() || (server.dropped() && quiet()); },
                          20000);
                EXPECT_EQ(main().L_model.caption(), modelBefore);
            }
        }
        // Shows that the cut was really reached; otherwise the pass would have tested an
        // undisturbed session.
        EXPECT_TRUE(server.dropped());
        backToIdle();
    }
    // The next connection reads cleanly.
    startGateway(GatewayConfig::sample());
    connectAndRead(GetParam());
    EXPECT_EQ(main().L_model.caption(), QByteArray("ZV-200"));
    EXPECT_EQ(main().SG_VoIP_Phone_number.cell(2, 2), QByteArray("1002"));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, FaultTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

TEST_F(GatewayTest, AGatewayThatNeverSendsAnEndTagLeavesTheWindowResponsive) {
    TcpFarEnd far;
    main().show();
    main().BB_Connect.click();
    conn().RB_TCP.click();
    conn().ED_host.setText("127.0.0.1");
    conn().ED_TCP.setText(QByteArray::number(far.server.serverPort()));
    conn().BB_Connect.click();
    ASSERT_TRUE(waitUntil([&] { return far.server.hasPendingConnections(); }));
    // The window itself makes this connection, so the far end is not attached to the session but
    // takes the accepted socket as its peer.
    far.peer = far.server.nextPendingConnection();
    F_Login->ED_ID.setText("admin");
    F_Login->ED_Password.setText("admin");
    F_Login->BB_OK.click();
    // Each command's echo comes before its answer, and nothing follows the model. Once the caption
    // shows it, all of this has been handled and the read is left pending.
    far.write("start-login admin ****\r\nLogin ok\r\nget-model\r\nmodel ZV-1\r\n");
    ASSERT_TRUE(waitUntil([&] { return main().L_model.caption() == "ZV-1"; }));
    // A read that never completes keeps the cover up and Save closed.
    EXPECT_TRUE(main().P_main.visible());
    EXPECT_FALSE(main().BB_Save.enabled());
    // Five ticks of a 5 ms timer show that the event loop still turns while the read is pending.
    int ticks = 0;
    QTimer ticker;
    ticker.callOnTimeout([&] { ++ticks; });
    ticker.start(5);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 5; }));
    main().PageControl1.selectPage(6);
    EXPECT_TRUE(main().T_State_Info.enabled());
    main().BB_Disconnect.click();
    EXPECT_TRUE(main().BB_Connect.visible());
}

TEST_F(WindowTest, AFloodWithoutLineEndsStaysWithinItsCap) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    const qint64 before = processMemoryKb("VmRSS");
    const QByteArray chunk(1 << 20, 'A');
    constexpr int kMegabytes = 200;
    int written = 0;
    qint64 peak = before;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both ends live in this process, so bytes queued in the sending socket count towards
            // the measured memory too. Refilling only below 1 MiB keeps less than 2 MiB waiting
            // there.
            while (written < kMegabytes && far.peer->bytesToWrite() < (1 << 20)) {
                far.peer->write(chunk);
                ++written;
            }
            peak = qMax(peak, processMemoryKb("VmRSS"));
            // The shift binds tighter than the comparison: 200 << 20 is 209715200 bytes.
            return session().bytesReceived() == quint64(kMegabytes) << 20;
        },
        120000));
    // All bytes count as received, but without a line end the pending token stops growing at its
    // limit.
    EXPECT_EQ(session().pendingToken().size(), GatewaySession::kTokenLimit);
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer holds freed memory back, so the resident size says nothing there.)
    EXPECT_LT(peak - before, 64 * 1024) << "kB grown during a 200 MB flood";
#endif
    session().Status_Mode = true;
    // This line end at last completes the capped token, and the line that reaches the status text
    // must still respect the limit.
    far.write(QByteArray(5 << 20, 'B') + "\r\n");
    ASSERT_TRUE(waitUntil([&] { return !main().M_State_Info.lines().isEmpty(); }, 60000));
    EXPECT_LE(main().M_State_Info.lines().last().size(), GatewaySession::kTokenLimit);
}

TEST_F(WindowTest, AFloodOfLinesKeepsTheWindowResponsive) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    QByteArray lines;
    for (int i = 0; i < 100000; ++i) {
        lines += "ip address 10.0.0." + QByteArray::number(i % 250) + " 255.0.0.0\r\n";
    }
    session().Request_Code = RequestCode::Wan;
    int ticks = 0;
    QTimer ticker;
    ticker.callOnTimeout([&] { ++ticks; });
    // A timer with interval 0 fires whenever the event loop comes round, so a tick proves that
    // control returned to it.
    ticker.start(0);
    far.write(lines);
    quint64 consumedAtFirstTick = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Zero stands for not yet recorded: if a tick comes before any bytes do, the next
            // check tries again. Had the whole flood been handled in one go, the recorded count
            // would equal its full size and the test would fail.
            if (ticks > 0 && consumedAtFirstTick == 0) {
                consumedAtFirstTick = session().bytesReceived();
            }
            return session().bytesReceived() == quint64(lines.size());
        },
        120000));
    // Timers ran while the lines were still coming in.
    EXPECT_GT(consumedAtFirstTick, 0u);
    EXPECT_LT(consumedAtFirstTick, quint64(lines.size()));
    EXPECT_EQ(main().RG_Network_type.itemIndex(), 2);
}

namespace {

// The test below types these same texts into the forms, so both places have to change together.
const QList<QByteArray> kSecrets{"LoginSecret1", "PppoeSecret2", "GkSecret3", "SipSecret4",
                                 "UpgradeSecret5"};

bool containsSecret(const QByteArray& text) {
    for (const QByteArray& secret : kSecrets) {
        if (text.contains(secret)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(GatewayTest, NoPasswordShowsInTheTraceTheListingOrAnythingWritten) {
    // Everything the utility prints goes to a file for the length of the session.
    const QString errPath = dir.filePath("stderr");
    // Sends out what was buffered earlier before descriptor 2 is redirected; the flush before dup2
    // restores it likewise puts the session's last output into the file.
    fflush(stderr);
    const int savedErr = dup(2);
    const int errFile =
        ::open(errPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFile, 2);

    gwsim::ServerOptions options;
    // The simulated gateway has to expect the password that logIn types, or the read would never
    // complete.
    options.session.password = "LoginSecret1";
    startGateway(GatewayConfig::sample(), options);
    openLink(false);
    readComplete = false;
    logIn("admin", "LoginSecret1");
    ASSERT_TRUE(waitUntil([&] { return readComplete; }, 30000));
    TF_zorv_config_main& m = main();
    m.ED_PPPoE_ID.setText("user");
    m.ED_PPPoE_Password.setText("PppoeSecret2");
    m.ED_GK_password.setText("GkSecret3");
    m.ED_SIP_password.setText("SipSecret4");
    m.ED_auto_upgrade_ID.setText("upgrader");
    m.ED_auto_upgrade_password.setText("UpgradeSecret5");
    m.RB_PPPoE.setChecked(true);
    m.BB_Save.click();
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    // Switches to the other protocol for a second save, so that the SIP password is sent as well.
    m.RG_Protocol.setItemIndex(1);
    m.ED_SIP_Server_1.setText("10.2.0.1");
    m.ED_SIP_Username.setText("sipuser");
    m.BB_Save.click();
    ASSERT_TRUE(waitUntil([&] { return boxes.shown.size() == 2; }));
    // Proves that the secret really went over the link, so its absence from the trace means
    // something.
    EXPECT_EQ(gateway->config().sipPassword, QByteArray("SipSecret4"));
    m.PageControl1.selectPage(6);
    pumpFor(200);
    // The console: a typed login and a login echo half received.
    debug().Edit1.setText("start-login admin LoginSecret1");
    debug().Button2.click();
    session().Status_Mode = false;
    debug().Button3.click();

    fflush(stderr);
    dup2(savedErr, 2);
    ::close(savedErr);
    ::close(errFile);

    for (const QByteArray& line : debug().Display.lines()) {
        EXPECT_FALSE(containsSecret(line)) << line.constData();
    }
    // The backups Save keeps hold the secrets, so that they restore the gateway: their
    // owner's alone, as Export's files.
    const QString backups = QDir(backupFolder()).canonicalPath();
    int backedUp = 0;
    QDirIterator files(QDir::currentPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.fileName().endsWith("transcript")) {
            continue;
        }
        // Both paths are canonical, so a symbolic link cannot make the same folder look different.
        // Backups are checked for permissions only and skip the search for secrets.
        if (QFileInfo(file).canonicalPath() == backups) {
            ++backedUp;
            // Masks out the owner's read and write bits; whatever is left fails. Mode 0600 leaves
            // 0, while 0640 leaves the group's read bit.
            EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser),
                      0)
                << file.fileName().toStdString();
            continue;
        }
        file.open(QIODevice::ReadOnly);
        EXPECT_FALSE(containsSecret(file.readAll())) << file.fileName().toStdString();
    }
    // Two saves leave at least two backups; a lower count would also mean that the permission
    // check had hardly run.
    EXPECT_GE(backedUp, 2);
    QFile err(errPath);
    err.open(QIODevice::ReadOnly);
    EXPECT_FALSE(containsSecret(err.readAll()));
}
