/*
 * Drives the main window as a user would, through clicks, page picks and timer handlers, and
 * checks three results: the state of the button bar, the message boxes recorded in boxes, and the
 * bytes that reach the far end of the link. MainWindowTest shows the window with no link.
 * LinkCommandTest adds a far end and runs its tests once over serial and once over TCP, while
 * StatusMonitorTest uses TCP alone. Both call the base SetUp first, then attach the session and
 * hide the cover by hand, so no connect dialog is involved.
 */
#include "tests/support/link_fixture.h"

namespace {

// Expected state of the command buttons and the cover P_main. The tests fill it by position, so
// reordering the fields silently changes what each braced list means.
struct Bar {
    bool connectVisible, connectEnabled, disconnectVisible, saveEnabled, restartEnabled,
        exitEnabled, coverVisible;
};

// Uses EXPECT throughout, so one call reports each mismatch instead of stopping at the first.
// Failures point into this function, which is why callers in a loop add a SCOPED_TRACE.
void expectBar(TF_zorv_config_main& m, const Bar& b) {
    EXPECT_EQ(m.BB_Connect.visible(), b.connectVisible);
    EXPECT_EQ(m.BB_Connect.enabled(), b.connectEnabled);
    EXPECT_EQ(m.BB_Disconnect.visible(), b.disconnectVisible);
    EXPECT_EQ(m.BB_Save.enabled(), b.saveEnabled);
    EXPECT_EQ(m.BB_Restart.enabled(), b.restartEnabled);
    EXPECT_EQ(m.BB_Exit.enabled(), b.exitEnabled);
    EXPECT_EQ(m.P_main.visible(), b.coverVisible);
}

// Connect and Exit usable, the rest off, the cover up. The window returns to this same state after
// a confirmed disconnect and at the end of a restart wait.
const Bar kStart{true, true, false, false, false, true, true};

class MainWindowTest : public WindowTest {
protected:
    void SetUp() override { main().show(); }
};

}  // namespace

TEST_F(MainWindowTest, StartsCoveredWithItsFrameReady) {
    TF_zorv_config_main& m = main();
    expectBar(m, kStart);
    EXPECT_EQ(m.P_main.bounds().top(), 81);
    EXPECT_FALSE(m.Tab_PSTN.tabVisible());
    EXPECT_EQ(m.PageControl1.activePage(), &m.Tab_LAN);
    EXPECT_TRUE(m.IMG_ALL_UP_TAV.visible());
    EXPECT_FALSE(m.IMG_Zorv_Setup.visible());
    EXPECT_FALSE(m.IMG_DIAL_UP.visible());
    EXPECT_EQ(m.L_Zorv_Version.caption(), QByteArray("v2.36"));
    EXPECT_FALSE(m.Timer1.enabled());
    EXPECT_FALSE(m.Timer_gauge.enabled());
    EXPECT_FALSE(m.T_State_Info.enabled());
    EXPECT_EQ(m.Timer1.interval(), 40000);
    // Ties the two timers together: 100 gauge steps of 400 ms fill the 40000 ms wait exactly.
    // Changing one interval means changing the other.
    EXPECT_EQ(m.Timer_gauge.interval() * 100, m.Timer1.interval());
    EXPECT_EQ(m.T_State_Info.interval(), 20000);
    EXPECT_FALSE(conn().visible());
    EXPECT_FALSE(debug().visible());
    EXPECT_EQ(m.defaultButton(), &m.BB_Connect);
    EXPECT_FALSE(m.debug1.visible());
}

TEST_F(MainWindowTest, ThePstnTabCannotBePickedAndTheDefaultButtonFollowsTheVisibleOne) {
    TF_zorv_config_main& m = main();
    // selectPage picks a tab as the user does; the hidden first tab refuses, and the active page
    // stays where it was.
    m.PageControl1.selectPage(0);
    EXPECT_EQ(m.PageControl1.activePage(), &m.Tab_LAN);
    m.BB_Connect.hide();
    m.BB_Disconnect.show();
    EXPECT_EQ(m.defaultButton(), &m.BB_Disconnect);
}

TEST_F(MainWindowTest, CtrlDelOpensTheDebugConsole) {
    EXPECT_TRUE(main().shortcut(0x4000 | 0x2E));
    EXPECT_TRUE(debug().visible());
    EXPECT_FALSE(main().shortcut(0x4000 | 0x2D));
}

TEST_F(MainWindowTest, ConnectResetsTheReadCountersAndShowsTheDialog) {
    TF_zorv_config_main& m = main();
    GatewaySession& c = session();
    // Each value starts away from its reset state, so that the checks after the click can't pass
    // by accident.
    c.Start_Tag_Count = c.End_Tag_Count = 1;
    c.counters.Voice_Port_Count = c.counters.Pots_Peer_Count = c.counters.Pattern_Count = 3;
    c.Status_Mode = c.Status_Follow_Up = true;
    c.counters.GK_IP_Found = true;
    m.SG_VoIP_Phone_number.setRowCount(5);
    m.P_main.hide();
    m.BB_Connect.click();
    EXPECT_EQ(c.Start_Tag_Count + c.End_Tag_Count + c.counters.Voice_Port_Count +
                  c.counters.Pots_Peer_Count + c.counters.Pattern_Count,
              0);
    EXPECT_FALSE(c.Status_Mode);
    EXPECT_FALSE(c.Status_Follow_Up);
    // Connecting leaves this flag alone, unlike the counters beside it.
    EXPECT_TRUE(c.counters.GK_IP_Found);
    EXPECT_EQ(m.SG_VoIP_Phone_number.rowCount(), 2);
    EXPECT_TRUE(conn().visible());
    EXPECT_TRUE(m.P_main.visible());
}

// The parameter is true for serial and false for TCP. A failed attach in SetUp is fatal, so the
// test body doesn't run without a link.
class LinkCommandTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        far = makeFarEnd(GetParam());
        ASSERT_TRUE(far->attach(session()));
        main().P_main.hide();
        main().BB_Save.setEnabled(true);
        main().BB_Restart.setEnabled(true);
        // Emptied so that a "Disconnected..." line found later comes from the command under test.
        debug().Display.clear();
    }
    bool serial() const { return GetParam(); }
    bool linkOpen() { return session().linkOpen(); }
    std::unique_ptr<FarEnd> far;
};

// Disconnect, Restart and Exit ask alike: Yes or No, with No (keep the link and the pages)
// as the answer Enter gives; that answer changes nothing.
TEST_P(LinkCommandTest, TheThreeQuestionsAskYesOrNoAndEnterKeepsEverything) {
    const struct {
        const char* name;
        Button* button;
        QByteArray text;
    } questions[] = {{"Disconnect", &main().BB_Disconnect, main().Msg_End_Connection},
                     {"Restart", &main().BB_Restart, main().Msg_Restart},
                     {"Exit", &main().BB_Exit, main().Msg_Close_Program}};
    // An unsaved edit serves as the marker that a No leaves the pages as they were.
    main().ED_H323_ID.setText("edited");
    for (const auto& q : questions) {
        SCOPED_TRACE(q.name);
        boxes.shown.clear();
        // One scripted answer serves one box. Once the list is used up, a box counts as confirmed,
        // which other tests rely on for their second click.
        boxes.answers = {MsgResult::No};
        q.button->click();
        // Fatal on purpose, since the lines below index shown[0].
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.endsWith(q.text));
        EXPECT_EQ(boxes.shown[0].caption, QByteArray("Confirm"));
        EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Question);
        EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(boxes.shown[0].defaultAnswer, MsgResult::No);
        EXPECT_TRUE(linkOpen());
        EXPECT_TRUE(main().visible());
        EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("edited"));
        expectBar(main(), {false, true, true, true, true, true, false});
    }
    // Checked after all three refusals: not a byte went out on either kind of link.
    EXPECT_TRUE(far->readRest().isEmpty());
}

TEST_P(LinkCommandTest, DisconnectConfirmedEndsTheSetupOnSerialOnlyAndCovers) {
    main().T_State_Info.start();
    session().Status_Mode = true;
    main().BB_Disconnect.click();
    EXPECT_FALSE(linkOpen());
    EXPECT_EQ(far->readRest(), serial() ? QByteArray("end-zorv-setup\r") : QByteArray());
    expectBar(main(), {true, true, false, false, false, true, true});
    EXPECT_FALSE(main().T_State_Info.enabled());
    // Disconnecting stops the refresh timer but keeps the status mode; Restart and Connect are
    // what clear it.
    EXPECT_TRUE(session().Status_Mode);
    EXPECT_TRUE(debug().Display.lines().contains("Disconnected..."));
}

TEST_P(LinkCommandTest, RestartSendsTheRebootClosesAndWaitsWithTheGauge) {
    TF_zorv_config_main& m = main();
    boxes.answers = {MsgResult::No};
    m.BB_Restart.click();
    EXPECT_TRUE(linkOpen());
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);

    // Shortens the wait but keeps its order: 100 gauge steps of 1 ms are due before Timer1 fires
    // at 300 ms, so the gauge can be seen full while the wait still runs.
    m.Timer1.setInterval(300);
    m.Timer_gauge.setInterval(1);
    session().Status_Mode = true;
    // A leftover value, to show that the restart sets the gauge back to 0.
    m.Gauge1.setProgress(40);
    m.BB_Restart.click();
    EXPECT_EQ(far->read(14), QByteArray("reboot-system\r"));
    EXPECT_FALSE(linkOpen());
    EXPECT_FALSE(session().Status_Mode);
    // During the wait even Exit is disabled, and Connect is visible but can't be clicked.
    expectBar(m, {true, false, false, false, false, false, true});
    EXPECT_TRUE(m.P_State.visible());
    EXPECT_EQ(m.Gauge1.progress(), 0);
    EXPECT_TRUE(m.Timer1.enabled());
    EXPECT_TRUE(m.Timer_gauge.enabled());

    // The gauge stops by itself after its hundredth step, the wait ends with Timer1.
    ASSERT_TRUE(waitUntil([&] { return !m.Timer_gauge.enabled(); }));
    EXPECT_EQ(m.Gauge_Ticks, 100);
    EXPECT_EQ(m.Gauge1.progress(), 100);
    ASSERT_TRUE(waitUntil([&] { return !m.Timer1.enabled(); }));
    EXPECT_FALSE(m.P_State.visible());
    expectBar(m, {true, true, false, false, false, true, true});
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LinkCommandTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

// The gauge and the seconds on the cover tell the same wait: half of it gone, 50 % and 20
// seconds left; all of it, 100 % and none.
TEST_F(MainWindowTest, TheRestartGaugeFollowsTheCountdownToItsEnd) {
    TF_zorv_config_main& m = main();
    m.Msg_Restarting = "%1 s left";
    m.BB_Restart.setEnabled(true);
    m.BB_Restart.click();
    // With both timers stopped, the loop below calls the handler itself and each step is exact,
    // whatever the machine's speed.
    m.Timer_gauge.stop();
    m.Timer1.stop();
    const struct {
        int ticks, progress;
        // Seconds are rounded up. After 17 ticks 6.8 s of 40 are gone and 33.2 remain, shown as
        // 34; after 99 ticks 0.4 s remain, shown as 1. Zero appears at tick 100.
        QByteArray shown;
    } steps[] = {
        {17, 17, "34 s left"}, {50, 50, "20 s left"}, {99, 99, "1 s left"}, {100, 100, "0 s left"}};
    for (const auto& step : steps) {
        // Ticks carry over from one row to the next, so the rows must be in rising order.
        while (m.Gauge_Ticks < step.ticks) {
            m.Timer_gaugeTimer();
        }
        EXPECT_EQ(m.Gauge1.progress(), step.progress);
        EXPECT_EQ(m.L_Restart_Wait.caption(), step.shown);
    }
}

TEST_F(MainWindowTest, ASecondRestartStartsTheGaugeFromZero) {
    TF_zorv_config_main& m = main();
    m.Timer_gauge.setInterval(1);
    m.BB_Restart.setEnabled(true);
    m.BB_Restart.click();
    ASSERT_TRUE(waitUntil([&] { return !m.Timer_gauge.enabled(); }));
    // The first restart disabled the button. Timer1 keeps its 40 s interval here, so the second
    // click falls within the first wait.
    m.BB_Restart.setEnabled(true);
    m.BB_Restart.click();
    EXPECT_EQ(m.Gauge_Ticks, 0);
    EXPECT_EQ(m.Gauge1.progress(), 0);
    ASSERT_TRUE(waitUntil([&] { return !m.Timer_gauge.enabled(); }));
    EXPECT_EQ(m.Gauge_Ticks, 100);
}

TEST_F(MainWindowTest, ExitAsksAndEndsTheSetupOnlyOverAnOpenSerialPort) {
    SerialFarEnd serialEnd;
    ASSERT_TRUE(serialEnd.attach(session()));
    bool closed = false;
    const auto formClose = main().OnClose;
    main().OnClose = [&] {
        // The form's own handler is still called, so closing does its normal work before the flag
        // is set.
        formClose();
        closed = true;
    };
    boxes.answers = {MsgResult::No};
    main().BB_Exit.click();
    EXPECT_TRUE(main().visible());
    EXPECT_TRUE(session().linkOpen());
    EXPECT_TRUE(serialEnd.readRest().isEmpty());
    EXPECT_EQ(boxes.shown.last().caption, QByteArray("Confirm"));
    EXPECT_EQ(boxes.shown.last().buttons, MsgButtons::YesNo);

    main().BB_Exit.click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(main().visible());
    EXPECT_EQ(serialEnd.readRest(), QByteArray("end-zorv-setup\r"));
    EXPECT_FALSE(session().linkOpen());
    EXPECT_EQ(debug().Display.lines().last(), QByteArray("Disconnected..."));
}

TEST_F(MainWindowTest, ExitOverTcpSendsNothing) {
    TcpFarEnd tcpEnd;
    ASSERT_TRUE(tcpEnd.attach(session()));
    // Closes the window directly instead of clicking Exit.
    main().close();
    EXPECT_FALSE(main().visible());
    EXPECT_TRUE(tcpEnd.readRest().isEmpty());
}

class StatusMonitorTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(far.attach(session()));
        main().P_main.hide();
    }
    // Must be selectPage: a page change through setActivePage neither starts the refresh nor sends
    // a request.
    void enterStatusPage() { main().PageControl1.selectPage(6); }
    TcpFarEnd far;
};

TEST_F(StatusMonitorTest, EnteringThePageAsksForTheWanStatusThenTheGatekeeperStatus) {
    main().M_State_Info.append("old");
    enterStatusPage();
    EXPECT_TRUE(main().T_State_Info.enabled());
    EXPECT_TRUE(main().M_State_Info.lines().isEmpty());
    EXPECT_EQ(far.read(15), QByteArray("get-wan-status\r"));
    // The far end echoes each command ahead of its answer. Neither echo shows up in the memo,
    // whose first entry is an empty line.
    far.write("get-wan-status\r\n  System Information\r\n  WAN up\r\n");
    const QByteArray followUp = "get-gatekeeper-status\r  ";
    EXPECT_EQ(far.read(followUp.size()), followUp);
    far.write("get-gatekeeper-status\r\n  GK 1\r\n");
    ASSERT_TRUE(waitUntil([&] { return main().M_State_Info.lines().size() == 4; }));
    EXPECT_EQ(main().M_State_Info.lines(),
              (QList<QByteArray>{"", "  System Information", "  WAN up", "  GK 1"}));
    EXPECT_EQ(session().Request_Code, RequestCode::None);
}

TEST_F(StatusMonitorTest, EachRefreshStartsWithAnEmptyLine) {
    enterStatusPage();
    // Takes the request sent on entering the page (15 bytes), so that the later read sees the one
    // from the refresh.
    far.read(15);
    main().M_State_Info.append("stale");
    main().T_State_InfoTimer();
    EXPECT_EQ(main().M_State_Info.lines(), QList<QByteArray>{""});
    EXPECT_TRUE(session().Status_Follow_Up);
    EXPECT_EQ(far.read(15), QByteArray("get-wan-status\r"));
}

TEST_F(StatusMonitorTest, TheRefreshRunsOnItsTimerWhileThePageIsShown) {
    main().T_State_Info.setInterval(5);
    enterStatusPage();
    // Two requests of 15 bytes: one from entering the page, one from the timer. No answer is
    // written in between, so the refresh doesn't wait for one.
    EXPECT_EQ(far.read(30), QByteArray("get-wan-status\rget-wan-status\r"));
}

TEST_F(StatusMonitorTest, LeavingThePageStopsTheRefreshButNotTheStatusMode) {
    enterStatusPage();
    far.read(15);
    far.write("WAN\r\n");
    ASSERT_TRUE(waitUntil([&] { return !main().M_State_Info.lines().isEmpty(); }));
    main().PageControl1.selectPage(1);
    EXPECT_FALSE(main().T_State_Info.enabled());
    EXPECT_EQ(main().M_State_Info.lines(), QList<QByteArray>{"WAN"});
    EXPECT_TRUE(session().Status_Mode);
    // Status mode outlives the page, so incoming lines still land in the memo until the next
    // Connect ends it.
    far.write("answer to a typed command\r\n");
    ASSERT_TRUE(waitUntil([&] { return main().M_State_Info.lines().size() == 2; }));
    main().BB_ConnectClick();
    EXPECT_FALSE(session().Status_Mode);
}

TEST_F(StatusMonitorTest, AChangeOfPageByTheProgramSendsNothing) {
    main().PageControl1.setActivePage(&main().Tab_Status_information);
    EXPECT_FALSE(main().T_State_Info.enabled());
    EXPECT_TRUE(far.readRest().isEmpty());
}
