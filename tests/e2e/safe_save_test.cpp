#include <QSignalSpy>

#include "tests/support/gateway_fixture.h"

using gwsim::GatewayConfig;

namespace {

class SafeSaveTest : public GatewayTest, public ::testing::WithParamInterface<bool> {
protected:
    bool serial() const { return GetParam(); }
};

}  // namespace

// Gateway A read, then a new connection whose login is cancelled: what the window holds is
// A's, so Save must not write it anywhere.
TEST_P(SafeSaveTest, ANewConnectionWithoutAReadCannotSave) {
    startGateway(GatewayConfig::sample());
    connectAndRead(serial());
    EXPECT_TRUE(main().BB_Save.enabled());
    main().BB_Disconnect.click();
    openLink(serial());
    ASSERT_TRUE(F_Login->visible());
    EXPECT_FALSE(main().BB_Save.enabled());
    F_Login->BB_Cancel.click();
    const QList<QByteArray> before = gwsim::printScript(gateway->config());
    QByteArray sent;
    session().byteTap = [&](bool outgoing, const QByteArray& bytes) {
        if (outgoing) {
            sent += bytes;
        }
    };
    main().BB_Save.click();
    pumpFor(50);
    EXPECT_FALSE(main().BB_Save.enabled());
    EXPECT_TRUE(sent.isEmpty()) << "nothing goes to the gateway";
    EXPECT_EQ(gwsim::printScript(gateway->config()), before);
    EXPECT_TRUE(main().P_main.visible());
}

// Over a slow line the read takes a while: the cover shows each request as it goes and
// Save waits for the last answer.
TEST_P(SafeSaveTest, TheCoverShowsTheReadAndSaveWaitsForItsEnd) {
    gwsim::ServerOptions options;
    options.delayMs = 5;
    options.chunk = 8;
    startGateway(GatewayConfig::sample(), options);
    QSignalSpy progress(&session(), &GatewaySession::readProgress);
    QSignalSpy finished(&session(), &GatewaySession::readFinished);
    QList<QByteArray> captions;
    bool saveDuringRead = false;
    QObject::connect(main().L_Read_Progress.events(), &ControlEvents::changed, &main(), [&] {
        if (captions.isEmpty() || captions.last() != main().L_Read_Progress.caption()) {
            captions << main().L_Read_Progress.caption();
        }
        saveDuringRead = saveDuringRead || main().BB_Save.enabled();
    });
    connectAndRead(serial());
    ASSERT_EQ(finished.size(), 1);
    QList<int> steps;
    for (const QList<QVariant>& args : progress) {
        steps << args[0].toInt();
        EXPECT_EQ(args[1].toInt(), GatewaySession::kReadSteps);
    }
    EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(captions.first(), QByteArray("Reading the gateway's settings: 1 of 10"));
    EXPECT_TRUE(captions.contains("Reading the gateway's settings: 10 of 10"));
    EXPECT_FALSE(saveDuringRead);
    EXPECT_FALSE(main().P_main.visible());
    EXPECT_FALSE(main().L_Read_Progress.visible());
    EXPECT_TRUE(main().BB_Save.enabled());
}

TEST_P(SafeSaveTest, ARefusedModelIsNeverSaved) {
    GatewayConfig config = GatewayConfig::sample();
    config.model = "QX820";
    startGateway(config);
    openLink(serial());
    ASSERT_TRUE(F_Login->visible());
    logIn();
    ASSERT_TRUE(waitUntil([&] { return readComplete; }, 60000));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("Access denied. Use Zorv Setup S/W for QX820."));
    EXPECT_TRUE(main().P_main.visible());
    EXPECT_FALSE(main().BB_Save.enabled());
    EXPECT_FALSE(session().readComplete());
}

// A gateway that goes away in the middle of a read: the window says the link is lost, keeps
// the cover up and Save closed.
TEST_P(SafeSaveTest, ALinkLostMidReadIsReported) {
    gwsim::ServerOptions options;
    options.delayMs = 20;
    startGateway(GatewayConfig::sample(), options);
    QSignalSpy lost(&session(), &GatewaySession::failed);
    openLink(serial());
    ASSERT_TRUE(F_Login->visible());
    logIn();
    ASSERT_TRUE(waitUntil([&] { return main().L_model.caption() == "ZV-200"; }, 20000));
    gateway.reset();
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }, 20000));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
    EXPECT_EQ(boxes.shown[0].text, main().Msg_Link_Lost);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(main().BB_Connect.visible());
    EXPECT_TRUE(main().P_main.visible());
    EXPECT_FALSE(main().BB_Save.enabled());
    EXPECT_FALSE(session().readComplete());
}

// A gateway that stops answering in the middle of a read: the window says so and leaves the
// link open for Disconnect. (Over a serial line the probe would wait as long; the silence
// itself is the same on both links.)
TEST_F(GatewayTest, AGatewaySilentMidReadIsReported) {
    gwsim::ServerOptions options;
    options.delayMs = 60000;
    startGateway(GatewayConfig::sample(), options);
    session().setSilenceLimit(300);
    QSignalSpy silent(&session(), &GatewaySession::failed);
    openLink(false);
    ASSERT_TRUE(F_Login->visible());
    logIn();
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }, 20000));
    EXPECT_EQ(boxes.shown[0].text, main().Msg_Gateway_Silent);
    EXPECT_EQ(silent.size(), 1);
    EXPECT_TRUE(main().BB_Disconnect.visible());
    EXPECT_TRUE(main().P_main.visible());
    EXPECT_FALSE(main().BB_Save.enabled());
}

// A gateway that goes away during a save: the window says the link is lost, and Save stays
// closed until a new read.
TEST_P(SafeSaveTest, AGatewayGoneInASaveIsReported) {
    startGateway(GatewayConfig::sample());
    connectAndRead(serial());
    gateway.reset();
    main().BB_Save.click();
    EXPECT_FALSE(main().BB_Save.enabled());
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }, 20000));
    EXPECT_EQ(boxes.shown[0].text, main().Msg_Link_Lost);
    EXPECT_FALSE(main().BB_Save.enabled());
    EXPECT_FALSE(session().saving());
}

INSTANTIATE_TEST_SUITE_P(BothLinks, SafeSaveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });
