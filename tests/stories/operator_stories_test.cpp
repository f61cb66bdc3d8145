#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "configuration/script_file.h"
#include "gateway/script_writer.h"
#include "tests/support/chosen_file.h"
#include "tests/support/find_widget.h"
#include "tests/support/gateway_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/tcp_listeners.h"
#include "tests/support/when_shown.h"
#include "view/form_window.h"
#include "view/grid_widget.h"
#include "view/row_choice_dialog.h"

using gwsim::GatewayConfig;

namespace {

// The real windows of the real view against the simulator; the operator clicks and types
// into the widgets, message boxes are answered through the service.
class OperatorStory : public GatewayTest {
protected:
    // The transcript goes into the test's own directory; the Exit tests read it to see what
    // reached the gateway.
    void SetUp() override {
        mainWindow = std::make_unique<FormWindow>(&main());
        connectionWindow = std::make_unique<FormWindow>(&conn());
        debugWindow = std::make_unique<FormWindow>(&debug());
        loginWindow = std::make_unique<FormWindow>(F_Login);
        gwsim::ServerOptions options;
        options.transcript = dir.filePath("transcript");
        startGateway(GatewayConfig::sample(), options);
    }

    void click(QWidget& window, const char* name) {
        QWidget* w = findWidget(window, name);
        ASSERT_NE(w, nullptr);
        // A hidden or disabled widget would not react to the click, and the test would fail later
        // for an unclear reason. The assertion ends only this helper, not the calling test.
        ASSERT_TRUE(w->isVisible() && w->isEnabled()) << name;
        // The click lands near the left edge at half height, where a check box or radio button has
        // its indicator; the middle of a wide widget could miss both indicator and label.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }

    // Goes through real key events so that the widget's own input handling takes part, as it would
    // for an operator. The old text is selected and deleted first, so the new text replaces it
    // instead of being added.
    void type(QWidget& window, const char* name, const QString& text) {
        auto* edit = findWidget<QLineEdit>(window, name);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    void showPage(int index) {
        auto* tabs = findWidget<QTabWidget>(*mainWindow, "PageControl1");
        tabs->setCurrentIndex(index);
        // Lets the page change take effect, since click() refuses widgets that are not visible
        // yet.
        QApplication::processEvents();
    }

    QString text(QWidget& window, const char* name) {
        // displayText() keeps the blanks of an input mask, which text() leaves out, so expected
        // addresses are written with their padding, as in "192.168.10 .20 ".
        return findWidget<QLineEdit>(window, name)->displayText();
    }

    // Story 1 and 2: Enter runs Connect, the dialog, the login, the read.
    void connectAndLogIn(bool serial, const char* password = "admin") {
        QTest::keyClick(mainWindow.get(), Qt::Key_Return);
        ASSERT_TRUE(connectionWindow->isVisible());
        if (serial) {
            click(*connectionWindow, "RB_Serial");
            // The chooser lists the system's ports; the simulator's line is given by its path.
            session().setSerialPort(gateway->options().ptyPath);
        } else {
            click(*connectionWindow, "RB_TCP");
            type(*connectionWindow, "ED_host", "127.0.0.1");
            type(*connectionWindow, "ED_TCP", QString::number(gateway->tcpPort()));
        }
        click(*connectionWindow, "BB_Connect");
        ASSERT_TRUE(loginWindow->isVisible());
        EXPECT_FALSE(connectionWindow->isVisible());
        type(*loginWindow, "ED_ID", "admin");
        type(*loginWindow, "ED_Password", password);
        EXPECT_EQ(findWidget<QLineEdit>(*loginWindow, "ED_Password")->echoMode(),
                  QLineEdit::Password);
        readComplete = false;
        QTest::keyClick(findWidget<QLineEdit>(*loginWindow, "ED_Password"), Qt::Key_Return);
    }

    void waitForRead() {
        ASSERT_TRUE(waitUntil([&] { return readComplete; }, 60000));
    }

    void expectPagesShowTheSample() {
        EXPECT_FALSE(findWidget(*mainWindow, "P_main")->isVisible());
        showPage(1);
        EXPECT_TRUE(findWidget<QRadioButton>(*mainWindow, "RG_Network_type_2")->isChecked());
        EXPECT_EQ(text(*mainWindow, "ED_Static_IP_address"), QString("192.168.10.20"));
        EXPECT_EQ(text(*mainWindow, "ED_Static_router"), QString("192.168.10.1"));
        EXPECT_EQ(text(*mainWindow, "ED_Static_DNS"), QString("168.126.63.1"));
        saveScreenshot(*mainWindow, "read_lan");
        showPage(2);
        EXPECT_TRUE(findWidget<QRadioButton>(*mainWindow, "RB_DHCP")->isChecked());
        saveScreenshot(*mainWindow, "read_pc");
        showPage(3);
        EXPECT_EQ(text(*mainWindow, "ED_H323_ID"), QString("zorv-gw"));
        EXPECT_EQ(text(*mainWindow, "ED_Gatekeeper_IP"), QString("192.168.10.5"));
        EXPECT_EQ(text(*mainWindow, "ED_NUM"), QString("031"));
        auto* grid = findWidget<GridWidget>(*mainWindow, "SG_VoIP_Phone_number");
        EXPECT_EQ(grid->item(1, 0)->text(), QString("0/0"));
        EXPECT_EQ(grid->item(2, 1)->text(), QString("FXS"));
        EXPECT_EQ(grid->item(2, 2)->text(), QString("1002"));
        saveScreenshot(*mainWindow, "read_voip");
        showPage(4);
        EXPECT_TRUE(findWidget<QCheckBox>(*mainWindow, "CK_service_http")->isChecked());
        EXPECT_FALSE(findWidget<QCheckBox>(*mainWindow, "CK_service_ftp")->isChecked());
        EXPECT_EQ(text(*mainWindow, "ED_service_zorv"), QString("5140"));
        saveScreenshot(*mainWindow, "read_service");
        showPage(5);
        EXPECT_EQ(text(*mainWindow, "ED_server_URL"), QString("http://"));
        saveScreenshot(*mainWindow, "read_auto_upgrade");
        showPage(7);
        EXPECT_EQ(findWidget<QLabel>(*mainWindow, "L_model")->text(), QString("ZV-200"));
        EXPECT_EQ(findWidget<QLabel>(*mainWindow, "L_version")->text(), QString("2.36.12"));
        saveScreenshot(*mainWindow, "read_about");
    }

    // As members of the derived fixture, the windows are destroyed before the base fixture's own
    // members.
    std::unique_ptr<FormWindow> mainWindow, connectionWindow, debugWindow, loginWindow;
};

}  // namespace

TEST_F(OperatorStory, ConnectOverTcpAndSeeEveryPage) {
    connectAndLogIn(false);
    waitForRead();
    expectPagesShowTheSample();
    EXPECT_TRUE(findWidget(*mainWindow, "BB_Save")->isEnabled());
    EXPECT_TRUE(findWidget(*mainWindow, "BB_Disconnect")->isVisible());
    EXPECT_FALSE(loginWindow->isVisible());
}

// The pages must show the same values as over TCP; only the way the link is opened differs.
TEST_F(OperatorStory, ConnectOverTheSerialLine) {
    connectAndLogIn(true);
    waitForRead();
    expectPagesShowTheSample();
}

TEST_F(OperatorStory, EditSaveReconnectAndReadTheEditsBack) {
    connectAndLogIn(false);
    waitForRead();
    showPage(1);
    type(*mainWindow, "ED_Static_router", "192168100254");
    click(*mainWindow, "CK_Cable_modem");
    showPage(4);
    click(*mainWindow, "CK_service_ftp");
    type(*mainWindow, "ED_service_http", "8080");
    showPage(3);
    type(*mainWindow, "ED_H323_ID", "front-desk");
    click(*mainWindow, "BB_Save");
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    EXPECT_EQ(boxes.shown.last().text, QByteArray("Save was complete\rRestart to apply"));
    EXPECT_EQ(gateway->config().router, QByteArray("192.168.100.254"));

    boxes.answers = {MsgResult::Yes};
    click(*mainWindow, "BB_Disconnect");
    EXPECT_EQ(boxes.shown.last().caption, QByteArray("Confirm"));
    ASSERT_TRUE(findWidget(*mainWindow, "BB_Connect")->isVisible());
    EXPECT_TRUE(findWidget(*mainWindow, "P_main")->isVisible());

    connectAndLogIn(false);
    waitForRead();
    showPage(1);
    EXPECT_EQ(text(*mainWindow, "ED_Static_router"), QString("192.168.100.254"));
    EXPECT_TRUE(findWidget<QCheckBox>(*mainWindow, "CK_Cable_modem")->isChecked());
    showPage(4);
    EXPECT_TRUE(findWidget<QCheckBox>(*mainWindow, "CK_service_ftp")->isChecked());
    EXPECT_EQ(text(*mainWindow, "ED_service_http"), QString("8080"));
    showPage(3);
    EXPECT_EQ(text(*mainWindow, "ED_H323_ID"), QString("front-desk"));
}

TEST_F(OperatorStory, TheStatusPageShowsWanThenGatekeeperStatus) {
    connectAndLogIn(false);
    waitForRead();
    // A short interval, 300 ms, brings the automatic refresh within the test's waiting time.
    main().T_State_Info.setInterval(300);
    showPage(6);
    auto* memo = findWidget<QPlainTextEdit>(*mainWindow, "M_State_Info");
    // This text belongs to the gatekeeper part, which comes second, so its arrival means both
    // parts are on the page.
    ASSERT_TRUE(waitUntil([&] { return memo->toPlainText().contains("Registered ports"); }))
        << memo->toPlainText().toStdString();
    const QString status = memo->toPlainText();
    EXPECT_LT(status.indexOf("WAN interface ether0.0"), status.indexOf("Gatekeeper status"));
    // Neither the gateway's paging prompt nor the echo of the command may reach the operator.
    EXPECT_FALSE(status.contains("-- more --"));
    EXPECT_FALSE(status.contains("get-wan-status"));
    // Entering the page adds no empty line of its own; the heading brings one before it.
    EXPECT_TRUE(status.startsWith("\n  System Information\n"));
    saveScreenshot(*mainWindow, "read_status");
    // A refresh starts with one empty line and shows both again.
    ASSERT_TRUE(waitUntil([&] {
        const QString now = memo->toPlainText();
        return now.startsWith("\n\n  System Information\n") && now.contains("Registered ports");
    }));
    EXPECT_FALSE(memo->toPlainText().contains("-- more --"));
    // Leaving the page has to stop the polling, but the last status stays readable in the memo.
    showPage(1);
    EXPECT_FALSE(main().T_State_Info.enabled());
    EXPECT_TRUE(memo->toPlainText().contains("Registered ports"));
}

TEST_F(OperatorStory, TheDebugConsoleLogsTheTrafficWithoutPasswords) {
    connectAndLogIn(false);
    waitForRead();
    QShortcut* console = findShortcut(*mainWindow, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ASSERT_NE(console, nullptr);
    emit console->activated();
    ASSERT_TRUE(debugWindow->isVisible());
    auto* display = findWidget<QPlainTextEdit>(*debugWindow, "Display");
    EXPECT_TRUE(display->toPlainText().contains("Send_Message : start-login admin <secret>"));
    EXPECT_TRUE(display->toPlainText().contains("Send_Message : get-dns-server"));
    EXPECT_FALSE(display->toPlainText().contains("admin admin"));
    type(*debugWindow, "Edit1", "get-model");
    click(*debugWindow, "Button2");
    // The answer is read as a model response again, and its end tag runs the chain once more.
    ASSERT_TRUE(waitUntil([&] { return debug().Display.lines().count("re : -1") == 2; }));
    EXPECT_EQ(display->toPlainText().count("Send_Message : get-model"), 2);
    click(*debugWindow, "Button3");
    EXPECT_TRUE(display->toPlainText().contains("argv[0] : "));
    saveScreenshot(*debugWindow, "debug_console");
}

TEST_F(OperatorStory, RestartWaitsWithTheGaugeAndGivesConnectAndExitBack) {
    connectAndLogIn(false);
    waitForRead();
    // The product's own wait: 40 seconds, the gauge stepping every 0.4 s to reach 100 % as
    // it ends. Here the gauge steps a hundred times faster, and the wait is cut short once it
    // has been seen.
    EXPECT_EQ(main().Timer1.interval(), 40000);
    EXPECT_EQ(main().Timer_gauge.interval(), 400);
    main().Timer_gauge.setInterval(4);
    boxes.answers = {MsgResult::Yes};
    click(*mainWindow, "BB_Restart");
    EXPECT_EQ(boxes.shown.last().buttons, MsgButtons::YesNo);
    EXPECT_FALSE(session().linkOpen());
    auto* connect = findWidget(*mainWindow, "BB_Connect");
    auto* exit = findWidget(*mainWindow, "BB_Exit");
    auto* gauge = findWidget<QProgressBar>(*mainWindow, "Gauge1");
    EXPECT_TRUE(connect->isVisible());
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(exit->isEnabled());
    EXPECT_TRUE(gauge->isVisible());
    ASSERT_TRUE(waitUntil([&] { return gauge->value() >= 2; }));
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(exit->isEnabled());
    saveScreenshot(*mainWindow, "restart_wait");
    // Connect and Exit come back when the wait's own timer ends it.
    main().Timer1.setInterval(10);
    ASSERT_TRUE(waitUntil([&] { return connect->isEnabled(); }));
    EXPECT_FALSE(main().Timer1.enabled());
    EXPECT_TRUE(exit->isEnabled());
    EXPECT_FALSE(gauge->isVisible());
}

TEST_F(OperatorStory, ExitAsksAndEndsTheSetupOverSerialOnly) {
    connectAndLogIn(true);
    waitForRead();
    boxes.answers = {MsgResult::No};
    click(*mainWindow, "BB_Exit");
    EXPECT_TRUE(mainWindow->isVisible());
    QFile transcript(dir.filePath("transcript"));
    boxes.answers = {MsgResult::Yes};
    click(*mainWindow, "BB_Exit");
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_FALSE(session().linkOpen());
    ASSERT_TRUE(waitUntil([&] {
        transcript.open(QIODevice::ReadOnly);
        const bool sent = transcript.readAll().endsWith("end-zorv-setup\r");
        transcript.close();
        return sent;
    }));
}

TEST_F(OperatorStory, ExitOverTcpSendsNothing) {
    connectAndLogIn(false);
    waitForRead();
    QFile transcript(dir.filePath("transcript"));
    ASSERT_TRUE(transcript.open(QIODevice::ReadOnly));
    // Gives traffic still under way time to reach the transcript; otherwise it would be counted as
    // something Exit had sent.
    pumpFor(100);
    const qint64 before = transcript.readAll().size();
    transcript.close();
    click(*mainWindow, "BB_Exit");
    EXPECT_FALSE(mainWindow->isVisible());
    pumpFor(100);
    ASSERT_TRUE(transcript.open(QIODevice::ReadOnly));
    EXPECT_EQ(transcript.readAll().size(), before);
}

// waitForRead is not used, since a refused login starts no read. The login window stays open for
// another try, and P_main still covers the pages.
TEST_F(OperatorStory, ARefusedLoginAsksAgain) {
    connectAndLogIn(false, "nope");
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    EXPECT_EQ(boxes.shown[0].text, QByteArray("bad login"));
    EXPECT_TRUE(loginWindow->isVisible());
    EXPECT_TRUE(findWidget(*mainWindow, "P_main")->isVisible());
}

TEST_F(OperatorStory, ASilentSerialPortAndAClosedTcpPortAreReported) {
    PtyPair silent;
    QTest::keyClick(mainWindow.get(), Qt::Key_Return);
    session().setSerialPort(silent.slavePath());
    click(*connectionWindow, "BB_Connect");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "no equipment\nno gateway on " + silent.slavePath());
    // The port is closed again: the main window offers Connect.
    EXPECT_TRUE(findWidget(*mainWindow, "BB_Connect")->isVisible());
    const ClosedPort closed;
    const quint16 port = closed.port();
    click(*connectionWindow, "RB_TCP");
    type(*connectionWindow, "ED_host", "127.0.0.1");
    type(*connectionWindow, "ED_TCP", QString::number(port));
    click(*connectionWindow, "BB_Connect");
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].text, "no host\nrefused 127.0.0.1:" + QByteArray::number(port));
    EXPECT_TRUE(connectionWindow->isVisible());
}

TEST_F(OperatorStory, AGatewayDroppingTheLinkMidReadLeavesTheUtilityUsable) {
    gwsim::ServerOptions options;
    options.port = 0;
    // Makes this second simulator end the link early. The fixture's own gateway keeps running
    // beside it and serves the clean connection at the end.
    options.dropAfter = 400;
    gwsim::GatewayServer dropping(GatewayConfig::sample(), options);
    QString error;
    ASSERT_TRUE(dropping.start(&error));
    // The steps are spelled out because connectAndLogIn always uses the port of the fixture's
    // gateway.
    QTest::keyClick(mainWindow.get(), Qt::Key_Return);
    click(*connectionWindow, "RB_TCP");
    type(*connectionWindow, "ED_host", "127.0.0.1");
    type(*connectionWindow, "ED_TCP", QString::number(dropping.tcpPort()));
    click(*connectionWindow, "BB_Connect");
    type(*loginWindow, "ED_ID", "admin");
    type(*loginWindow, "ED_Password", "admin");
    click(*loginWindow, "BB_OK");
    // Connect coming back is the sign that the loss was noticed. Save must stay disabled, as the
    // pages were only partly read.
    ASSERT_TRUE(waitUntil([&] { return findWidget(*mainWindow, "BB_Connect")->isVisible(); }));
    EXPECT_FALSE(findWidget(*mainWindow, "BB_Save")->isEnabled());
    // The next connection reads cleanly.
    connectAndLogIn(false);
    waitForRead();
    expectPagesShowTheSample();
}

// Disconnect and Exit say so when the pages hold edits that were neither read nor saved.
TEST_F(OperatorStory, DisconnectAndExitSayWhenThePagesHoldUnsavedEdits) {
    main().Msg_End_Connection = "end?";
    main().Msg_Close_Program = "close?";
    connectAndLogIn(false);
    waitForRead();
    auto ask = [&](const char* what) {
        boxes.shown.clear();
        boxes.answers = {MsgResult::No, MsgResult::No};
        if (QByteArray(what) == "exit") {
            mainWindow->close();
        } else {
            click(*mainWindow, "BB_Disconnect");
        }
        return boxes.shown.isEmpty() ? QByteArray() : boxes.shown[0].text;
    };
    EXPECT_EQ(ask("disconnect"), QByteArray("end?"));
    showPage(3);
    type(*mainWindow, "ED_H323_ID", "edited-id");
    EXPECT_EQ(ask("disconnect"), QByteArray("unsaved\nend?"));
    EXPECT_EQ(ask("exit"), QByteArray("unsaved\nclose?"));
    EXPECT_TRUE(mainWindow->isVisible());
    // Typed back as read: nothing is unsaved.
    type(*mainWindow, "ED_H323_ID", "zorv-gw");
    EXPECT_EQ(ask("exit"), QByteArray("close?"));
    // Saved: what the gateway holds is what the pages show.
    type(*mainWindow, "ED_H323_ID", "saved-id");
    boxes.shown.clear();
    click(*mainWindow, "BB_Save");
    ASSERT_TRUE(waitUntil(
        [&] { return !boxes.shown.isEmpty() && boxes.shown.last().icon == MsgIcon::Information; },
        30000));
    EXPECT_EQ(ask("disconnect"), QByteArray("end?"));
}

// After a lost link the pages stay readable and say they show the last read, with its time,
// until the next read begins.
TEST_F(OperatorStory, AfterALostLinkThePagesSayTheyShowTheLastRead) {
    connectAndLogIn(false);
    waitForRead();
    auto* notice = findWidget<QLabel>(*mainWindow, "L_Last_Read");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    // Destroying the simulator cuts the link from the far side, with no action by the operator.
    gateway.reset();
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_TRUE(notice->text().contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"))))
        << notice->text().toStdString();
    // P_main, which covers the pages while there is nothing to show, must stay away here even
    // though the link is gone.
    EXPECT_FALSE(findWidget(*mainWindow, "P_main")->isVisible());
    EXPECT_TRUE(findWidget(*mainWindow, "BB_Connect")->isVisible());
    EXPECT_FALSE(findWidget(*mainWindow, "BB_Disconnect")->isVisible());
    saveScreenshot(*mainWindow, "last_read_notice");
    QTest::keyClick(mainWindow.get(), Qt::Key_Return);
    // Pressing Enter is enough to remove the notice; no new link exists at this point.
    EXPECT_FALSE(notice->isVisible());
}

// Import shows the settings that differ, each with a tick; only the ticked ones are taken.
TEST_F(OperatorStory, ImportTakesOnlyTheTickedRows) {
    connectAndLogIn(false);
    waitForRead();
    // A file that differs in the H323 ID and the area number.
    main().ED_H323_ID.setText("file-id");
    main().ED_NUM.setText("099");
    const QString path = dir.filePath("changed.cfg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(joinScriptLines(configurationScript(main())));
    }
    main().ED_H323_ID.setText("zorv-gw");
    main().ED_NUM.setText("031");
    ChosenFile chosen(path);
    RowChoiceDialog table;
    setRowChoiceService(&table);
    QObject context;
    QStringList rows;
    whenShown(QStringLiteral("RowChoice"), &context, [&](QWidget* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("Rows"));
        for (int row = 0; grid && row < grid->rowCount(); ++row) {
            rows << grid->item(row, 1)->text() + " > " + grid->item(row, 2)->text();
            if (grid->item(row, 2)->text() == QStringLiteral("099")) {
                grid->item(row, 0)->setCheckState(Qt::Unchecked);
            }
        }
        // It fits the screen.
        const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
        EXPECT_LE(dialog->width(), screen.width());
        EXPECT_LE(dialog->height(), screen.height());
        saveScreenshot(*dialog, "import_table");
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    });
    // Ctrl+I, as the menu's shortcut runs it.
    main().shortcut(TF_zorv_config_main::kImportShortcut);
    setRowChoiceService(&rowChoices);
    EXPECT_EQ(rows, (QStringList{"zorv-gw > file-id", "031 > 099"}));
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("file-id"));
    EXPECT_EQ(main().ED_NUM.text(), QByteArray("031"));
    EXPECT_TRUE(main().hasUnsavedEdits());
}
