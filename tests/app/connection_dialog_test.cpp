#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/U_login.h"
#include "app/connection_memory.h"
#include "tests/support/descriptors_taken.h"
#include "tests/support/link_fixture.h"
#include "tests/support/tcp_listeners.h"
#include "tools/gateway-sim/gateway_server.h"

namespace {

// The system assigns a free port, and the probe stops listening when it goes out of scope on
// return. A connect to that port is then refused at once instead of waiting.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts each test with TCP chosen and with the short message texts, on which expected strings
// such as "no host" depend.
class ConnectionDialogTest : public WindowTest {
protected:
    ConnectionDialogTest() {
        useShortMessageTexts(main());
        conn().RB_TCP.click();
    }

    // Returns when the attempt has succeeded, failed or been cancelled, so whatever should happen
    // during the wait must be scheduled before this call.
    void connectTo(const QByteArray& host, const QByteArray& port) {
        conn().ED_host.setText(host);
        conn().ED_TCP.setText(port);
        conn().BB_Connect.click();
    }
};

}  // namespace

TEST_F(ConnectionDialogTest, ATcpConnectThatIsHeldBackIsWaitedFor) {
    FullListener held;
    ASSERT_NE(held.port(), 0);
    QObject context;
    QTimer::singleShot(300, &context, [&] { held.release(); });
    connectTo("127.0.0.1", QByteArray::number(held.port()));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(session().linkOpen());
    EXPECT_TRUE(F_Login->visible());
    EXPECT_FALSE(conn().visible());
}

TEST_F(ConnectionDialogTest, CancelDuringTheWaitEndsIt) {
    FullListener held;
    ASSERT_NE(held.port(), 0);
    conn().show();
    QObject context;
    QTimer::singleShot(100, &context, [&] { conn().BB_Cancel.click(); });
    connectTo("127.0.0.1", QByteArray::number(held.port()));
    EXPECT_FALSE(conn().visible());
    EXPECT_FALSE(F_Login->visible());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(session().linkKind(), LinkKind::Tcp);
}

TEST_F(ConnectionDialogTest, AHostNameIsLookedUpWithinTheWait) {
    TcpFarEnd far;
    connectTo("localhost", QByteArray::number(far.server.serverPort()));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(session().linkOpen());
    EXPECT_TRUE(F_Login->visible());
}

TEST_F(ConnectionDialogTest, ARefusedConnectIsReported) {
    conn().show();
    connectTo("127.0.0.1", QByteArray::number(closedPort()));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text,
              "no host\nrefused 127.0.0.1:" + QByteArray::number(tcpLinkOf(session()).port()));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_FALSE(session().linkOpen());
    EXPECT_TRUE(conn().visible());
    EXPECT_FALSE(F_Login->visible());
}

// What the operator reads when the connect fails, with what to do about it.
TEST_F(ConnectionDialogTest, ANameThatIsNoHostAndAnAttemptThatNeverEndsSaySo) {
    conn().show();
    connectTo("no host!", "514");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("no host\nnot found no host!"));

    FullListener held;
    ASSERT_NE(held.port(), 0);
    boxes.shown.clear();
    connectTo("127.0.0.1", QByteArray::number(held.port()));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("no host\nsilent 127.0.0.1 for 5 s"));
    // The attempt is given up: nothing connects behind the operator's back.
    EXPECT_FALSE(session().link() && session().link()->isOpening());
    held.release();
    QTest::qWait(100);
    EXPECT_FALSE(session().linkOpen());
    EXPECT_TRUE(main().BB_Connect.visible());
}

// Each way a TCP connect fails has a text of its own, the local limit on open files none of a
// gateway's.
TEST_F(ConnectionDialogTest, EachConnectFailureHasItsOwnText) {
    using Reason = SessionFailure::Reason;
    const struct {
        Reason reason;
        int number;
        const char* text;
    } cases[] = {
        {Reason::HostNotFound, 0, "no host\nnot found gw.lan"},
        {Reason::ResolverSilent, 5, "no host\nno name server for gw.lan in 5 s"},
        {Reason::ConnectionRefused, 514, "no host\nrefused gw.lan:514"},
        {Reason::HostSilent, 5, "no host\nsilent gw.lan for 5 s"},
        {Reason::OutOfDescriptors, 0, "no descriptors for gw.lan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.shown.clear();
        emit session().failed({c.reason, "gw.lan", c.number, {}, {}});
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, QByteArray(c.text));
        EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    }
}

TEST_F(ConnectionDialogTest, NoFileDescriptorLeftIsNoDeadGateway) {
    TcpFarEnd far;
    conn().show();
    // Failed connects first, with descriptors to spare, the second replacing the link of the
    // first, as the one below does: the sanitizers need a descriptor of their own the first
    // time they check an object of a type.
    for (int i = 0; i < 2; ++i) {
        connectTo("127.0.0.1", QByteArray::number(closedPort()));
    }
    boxes.shown.clear();
    {
        DescriptorsTaken none;
        ASSERT_TRUE(none.taken());
        connectTo("127.0.0.1", QByteArray::number(far.server.serverPort()));
    }
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("no descriptors for 127.0.0.1"));
    EXPECT_TRUE(conn().visible());
    EXPECT_FALSE(session().linkOpen());
}

TEST_F(ConnectionDialogTest, PortTextsOutsideTheRangeOrMixedWithOtherCharactersAreRefused) {
    for (const char* port : {"0", "65536", "99999999999", "4294967810", "-5", "+514", "5182o",
                             "o5182", " 514", "514 ", "5 14", "5.14"}) {
        SCOPED_TRACE(port);
        boxes.shown.clear();
        connectTo("127.0.0.1", port);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, QByteArray("TCP port: a port is a number from 1 to 65535."));
        EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
        EXPECT_EQ(session().linkKind(), LinkKind::None);
        EXPECT_FALSE(session().link() && session().link()->isOpening());
    }
}

TEST_F(ConnectionDialogTest, PortTextsThatAreTakenAsAPort) {
    const struct {
        const char* text;
        int port;
    } cases[] = {{"1", 1}, {"65535", 65535}, {"000080", 80}, {"abc", 514}, {"   ", 514}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        connectTo("127.0.0.1", c.text);
        EXPECT_EQ(tcpLinkOf(session()).port(), c.port);
        EXPECT_EQ(session().linkKind(), LinkKind::Tcp);
        session().closeLink();
    }
}

// Does not build on WindowTest, since the windows have to be created after the settings are in
// place and, within one test, more than once.
class RememberedConnectionTest : public ::testing::Test {
protected:
    RememberedConnectionTest()
        : settings(scratch.filePath("zorv-config.ini"), QSettings::IniFormat) {
        setConnectionMemory(&settings);
    }
    // Runs before the members are destroyed, so the connection memory lets go of the settings
    // while they still exist.
    ~RememberedConnectionTest() override { setConnectionMemory(nullptr); }

    // Declared before settings, so it is destroyed after them and the directory is still there
    // when QSettings writes its last changes.
    QTemporaryDir scratch;
    QSettings settings;
    FakeMessageBoxes boxes;
};

TEST_F(RememberedConnectionTest, TheLastTcpConnectionIsTheNextRunsChoice) {
    TcpFarEnd far;
    const QByteArray port = QByteArray::number(far.server.serverPort());
    {
        WindowSet run;
        EXPECT_TRUE(F_Connection->RB_Serial.checked());
        F_Connection->RB_TCP.click();
        F_Connection->ED_host.setText("127.0.0.1");
        F_Connection->ED_TCP.setText(port);
        F_Connection->BB_Connect.click();
        ASSERT_TRUE(F_zorv_config_main->session().linkOpen());
    }
    WindowSet next;
    TF_Connection& c = *F_Connection;
    EXPECT_TRUE(c.RB_TCP.checked());
    EXPECT_FALSE(c.RB_Serial.checked());
    EXPECT_TRUE(c.ED_host.enabled());
    EXPECT_FALSE(c.CB_Serial.enabled());
    EXPECT_EQ(c.ED_host.text(), QByteArray("127.0.0.1"));
    EXPECT_EQ(c.ED_TCP.text(), port);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(RememberedConnectionTest, AFailedConnectIsNotRemembered) {
    {
        WindowSet run;
        useShortMessageTexts(*F_zorv_config_main);
        F_Connection->RB_TCP.click();
        F_Connection->ED_host.setText("127.0.0.1");
        F_Connection->ED_TCP.setText(QByteArray::number(closedPort()));
        F_Connection->BB_Connect.click();
        ASSERT_EQ(boxes.shown.size(), 1);
    }
    // Nothing at all is written on failure, so the next run starts with the serial link and port
    // 514.
    EXPECT_TRUE(settings.allKeys().isEmpty());
    WindowSet next;
    EXPECT_TRUE(F_Connection->RB_Serial.checked());
    EXPECT_EQ(F_Connection->ED_TCP.text(), QByteArray("514"));
}

TEST_F(RememberedConnectionTest, ASerialChoiceIsRestoredAndAnOddFileChangesNothing) {
    settings.setValue("connection/link", "serial");
    settings.setValue("connection/port", "/dev/ttyUSB3");
    settings.setValue("connection/host", "gateway.lan");
    settings.setValue("connection/tcpPort", "5140");
    {
        WindowSet run;
        EXPECT_TRUE(F_Connection->RB_Serial.checked());
        EXPECT_FALSE(F_Connection->ED_host.enabled());
        EXPECT_EQ(F_zorv_config_main->session().serialPort(), QByteArray("/dev/ttyUSB3"));
        EXPECT_EQ(F_Connection->ED_host.text(), QByteArray("gateway.lan"));
        EXPECT_EQ(F_Connection->ED_TCP.text(), QByteArray("5140"));
    }
    settings.setValue("connection/link", "carrier pigeon");
    WindowSet odd;
    EXPECT_TRUE(F_Connection->RB_Serial.checked());
    EXPECT_EQ(F_zorv_config_main->session().serialPort(), SerialLink::defaultPortName());
    EXPECT_TRUE(F_Connection->ED_host.text().isEmpty());
    EXPECT_EQ(F_Connection->ED_TCP.text(), QByteArray("514"));
}

// Only a connection that worked is remembered, and of it only its own link: a TCP port that
// failed before a serial connect worked leaves the TCP port that last worked.
TEST_F(RememberedConnectionTest, OnlyTheLinkThatWorkedIsRemembered) {
    TcpFarEnd far;
    const QByteArray port = QByteArray::number(far.server.serverPort());
    {
        WindowSet run;
        F_Connection->RB_TCP.click();
        F_Connection->ED_host.setText("127.0.0.1");
        F_Connection->ED_TCP.setText(port);
        F_Connection->BB_Connect.click();
        ASSERT_TRUE(F_zorv_config_main->session().linkOpen());
    }
    gwsim::ServerOptions options;
    options.port = 0;
    options.ptyPath = scratch.filePath("serial").toLocal8Bit();
    gwsim::GatewayServer gateway(gwsim::GatewayConfig::sample(), options);
    QString error;
    ASSERT_TRUE(gateway.start(&error)) << error.toStdString();
    {
        WindowSet run;
        useShortMessageTexts(*F_zorv_config_main);
        TF_Connection& c = *F_Connection;
        for (const QByteArray& failing : {QByteArray("99999"), QByteArray::number(closedPort())}) {
            c.ED_TCP.setText(failing);
            c.BB_Connect.click();
        }
        EXPECT_EQ(boxes.shown.size(), 2);
        c.RB_Serial.click();
        F_zorv_config_main->session().setSerialPort(options.ptyPath);
        c.BB_Connect.click();
        ASSERT_TRUE(F_Login->visible());
    }
    WindowSet next;
    EXPECT_TRUE(F_Connection->RB_Serial.checked());
    EXPECT_EQ(F_zorv_config_main->session().serialPort(), options.ptyPath);
    EXPECT_EQ(F_Connection->ED_host.text(), QByteArray("127.0.0.1"));
    EXPECT_EQ(F_Connection->ED_TCP.text(), port);
}
