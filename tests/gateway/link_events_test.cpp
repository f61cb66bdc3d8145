/*
 * Checks what the main window shows while a link opens, logs in, fails, is lost or is closed: four
 * buttons, the debug display, the cover text and the message boxes. Tests attach a far end to
 * session(), act from either side, and compare the buttons with expectButtons(), where kIdle
 * stands for no open link. What the far end does comes in through the event loop and is awaited
 * with waitUntil(), while closing from this side is checked at once.
 */
#include "tests/support/link_fixture.h"
#include "tests/support/tcp_listeners.h"

namespace {

struct ButtonBar {
    bool connectVisible, disconnectVisible, saveEnabled, restartEnabled;
};

void expectButtons(TF_zorv_config_main& m, const ButtonBar& b) {
    EXPECT_EQ(m.BB_Connect.visible(), b.connectVisible);
    EXPECT_EQ(m.BB_Disconnect.visible(), b.disconnectVisible);
    EXPECT_EQ(m.BB_Save.enabled(), b.saveEnabled);
    EXPECT_EQ(m.BB_Restart.enabled(), b.restartEnabled);
}

const ButtonBar kIdle{true, false, false, false};

}  // namespace

TEST_F(WindowTest, StartsIdleWithoutLink) {
    EXPECT_EQ(session().linkKind(), LinkKind::None);
    expectButtons(main(), kIdle);
    EXPECT_TRUE(main().BB_Connect.enabled());
    EXPECT_TRUE(main().BB_Exit.enabled());
    EXPECT_FALSE(session().linkOpen());
    EXPECT_EQ(session().link(), nullptr);
}

TEST_F(WindowTest, SerialOpenShowsDisconnectAndCloseReturnsToIdleOnce) {
    SerialFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{"Connected..."});
    expectButtons(main(), {false, true, false, false});
    // No answer has been read here, so both buttons are switched on by hand; otherwise the idle
    // check below could not show that closing turns them off.
    main().BB_Save.setEnabled(true);
    main().BB_Restart.setEnabled(true);
    session().closeLink();
    // The second call finds the link closed already and must not add another "Disconnected..."
    // line.
    session().closeLink();
    EXPECT_EQ(debug().Display.lines(), (QList<QByteArray>{"Connected...", "Disconnected..."}));
    expectButtons(main(), kIdle);
    // The kind of link is still known after closing; None is only the state before a first link.
    EXPECT_EQ(session().linkKind(), LinkKind::Serial);
}

// Save waits for a complete read of this connection, Restart for a login with an accepted
// model, over either link; a refused model closes it again.
TEST_F(WindowTest, RestartWaitsForALoginWithAnAcceptedModel) {
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        std::unique_ptr<FarEnd> far = makeFarEnd(serial);
        ASSERT_TRUE(far->attach(session()));
        debug().Display.clear();
        expectButtons(main(), {false, true, false, false});
        EXPECT_EQ(main().L_Cover_Text.caption(), main().Msg_Not_Logged_In);
        // Request_Code decides how the reader takes the next lines. No command was sent here, so
        // the test sets it before each answer.
        session().Request_Code = RequestCode::Login;
        far->write("Login ok\r\n");
        ASSERT_TRUE(waitUntil([&] { return debug().Display.lines().contains("Login OK!!"); }));
        expectButtons(main(), {false, true, false, false});
        session().Request_Code = RequestCode::Model;
        far->write("model QX820\r\n");
        ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
        EXPECT_EQ(boxes.shown.last().text, main().Msg_Refused_Model);
        // A refused model leaves the link open, so Disconnect stays visible and only Restart
        // remains off.
        expectButtons(main(), {false, true, false, false});
        EXPECT_EQ(main().L_Cover_Text.caption(), main().Msg_Refused_Model);
        session().Request_Code = RequestCode::Model;
        far->write("model ZV-200\r\n");
        ASSERT_TRUE(waitUntil([&] { return main().BB_Restart.enabled(); }));
        expectButtons(main(), {false, true, false, true});
        session().closeLink();
        expectButtons(main(), kIdle);
        EXPECT_EQ(main().L_Cover_Text.caption(), main().Msg_Cover_Text);
        // Emptied so that the wait for the refusal in the second round cannot end on the box left
        // from the first.
        boxes.shown.clear();
    }
}

TEST_F(WindowTest, TheGatewayClosingTheTcpLinkReturnsToIdle) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    far.peer->close();
    ASSERT_TRUE(waitUntil([&] { return !session().linkOpen(); }));
    EXPECT_EQ(debug().Display.lines(), (QList<QByteArray>{"Connected...", "Disconnected..."}));
    expectButtons(main(), kIdle);
    // A link closed by the far side is reported with exactly one box, unlike one closed on
    // request.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, main().Msg_Link_Lost);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
}

TEST_F(WindowTest, ALinkClosedOnRequestIsNoLostLink) {
    for (bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        std::unique_ptr<FarEnd> far = makeFarEnd(serial);
        ASSERT_TRUE(far->attach(session()));
        session().closeLink();
        expectButtons(main(), kIdle);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(WindowTest, ClosingTheTcpLinkReturnsToIdle) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    // Closes the link object directly instead of through closeLink(); the window must follow its
    // events to the same idle state.
    session().link()->close();
    EXPECT_EQ(debug().Display.lines(), (QList<QByteArray>{"Connected...", "Disconnected..."}));
    expectButtons(main(), kIdle);
}

TEST_F(WindowTest, AFailedTcpConnectShowsNothingAndStaysInactive) {
    const ClosedPort closed;
    const quint16 port = closed.port();
    struct Target {
        QByteArray address;
        int port;
    };
    // A numeric address and a host name, which has to be looked up first, must end in the same
    // way.
    for (const Target& t : {Target{"127.0.0.1", port}, Target{"localhost", port}}) {
        SCOPED_TRACE(t.address.constData());
        session().useLink(std::make_unique<TcpLink>(t.address, t.port));
        session().link()->open();
        ASSERT_TRUE(waitUntil([&] { return !session().link()->isOpening(); }));
        // Gives a late message or display line time to appear before the checks that there is
        // none.
        pumpFor(50);
        EXPECT_FALSE(session().linkOpen());
        EXPECT_EQ(session().link()->closeReason(), CloseReason::Refused);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(debug().Display.lines().isEmpty());
    expectButtons(main(), kIdle);
}
