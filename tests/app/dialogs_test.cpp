#include "app/U_login.h"
#include "tests/support/link_fixture.h"

namespace {

// Filled by position in the two constants below, so a new or moved field has to be changed there
// as well.
struct DialogLook {
    bool serial, tcp, portLabel, chooser, hostLabel, host, portField, tcpLabel;
    ColorHint::Role fieldColor;
};

void expectLook(TF_Connection& c, const DialogLook& l) {
    EXPECT_EQ(c.RB_Serial.checked(), l.serial);
    EXPECT_EQ(c.RB_TCP.checked(), l.tcp);
    EXPECT_EQ(c.L_port.enabled(), l.portLabel);
    EXPECT_EQ(c.CB_Serial.enabled(), l.chooser);
    EXPECT_EQ(c.L_Host.enabled(), l.hostLabel);
    EXPECT_EQ(c.ED_host.enabled(), l.host);
    EXPECT_EQ(c.ED_TCP.enabled(), l.portField);
    EXPECT_EQ(c.L_TCP_port.enabled(), l.tcpLabel);
    // Both TCP fields share one expected colour: Window while they can be edited, Light3D while
    // they are disabled.
    EXPECT_EQ(c.ED_host.color().role, l.fieldColor);
    EXPECT_EQ(c.ED_TCP.color().role, l.fieldColor);
}

const DialogLook kSerialLook{
    true, false, true, true, false, false, false, false, ColorHint::Light3D};
const DialogLook kTcpLook{false, true, false, false, true, true, true, true, ColorHint::Window};

}  // namespace

TEST_F(WindowTest, TheConnectionDialogSwitchesBetweenItsTwoLinks) {
    expectLook(conn(), kSerialLook);
    EXPECT_EQ(conn().ED_TCP.text(), QByteArray("514"));
    EXPECT_EQ(conn().caption(), QByteArray("Connect"));
    EXPECT_TRUE(conn().alwaysOnTop());
    conn().RB_TCP.click();
    expectLook(conn(), kTcpLook);
    // Going back matters as much as going there: a switch that forgot one control would leave it
    // in its TCP state.
    conn().RB_Serial.click();
    expectLook(conn(), kSerialLook);
}

TEST_F(WindowTest, TheTcpFieldsAreCheckedBeforeAnythingIsOpened) {
    struct Case {
        QByteArray host, port, text;
    };
    useShortMessageTexts(main());
    conn().RB_TCP.click();
    // An empty field asks for the host; a port that is no port says what a port is, and a
    // host of numbers that is no address what an address is.
    const QByteArray badPort = "TCP port: a port is a number from 1 to 65535.";
    const QByteArray badAddress =
        "Host: an address is four numbers from 0 to 255, none with a leading zero such as 010.";
    for (const Case& c :
         {Case{"", "514", "input host"}, Case{"127.0.0.1", "", "input host"},
          Case{"127.0.0.1", "0", badPort}, Case{"127.0.0.1", "65536", badPort},
          Case{"127.0.0.1", "99999", badPort}, Case{"127.0.0.1", "-5", badPort},
          Case{"010.1.1.1", "514", badAddress}, Case{"127.0.0.256", "514", badAddress},
          Case{"127.1", "514", badAddress}, Case{"0x7f.0.0.1", "514", badAddress}}) {
        SCOPED_TRACE(c.host.constData() + std::string("/") + c.port.constData());
        boxes.shown.clear();
        conn().ED_host.setText(c.host);
        conn().ED_TCP.setText(c.port);
        conn().BB_Connect.click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
        EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
        EXPECT_EQ(session().linkKind(), LinkKind::None);
    }
}

TEST_F(WindowTest, APortTextOfLettersConnectsToPort514) {
    conn().RB_TCP.click();
    conn().ED_host.setText("127.0.0.1");
    conn().ED_TCP.setText("abc");
    conn().BB_Connect.click();
    EXPECT_EQ(tcpLinkOf(session()).port(), 514);
    EXPECT_EQ(session().linkKind(), LinkKind::Tcp);
}

TEST_F(WindowTest, ASerialPortThatCannotOpenShowsTheErrorAndChangesNothing) {
    useShortMessageTexts(main());
    session().setSerialPort("/dev/no-such-port");
    conn().show();
    conn().BB_Connect.click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("missing /dev/no-such-port"));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_EQ(session().linkKind(), LinkKind::None);
    EXPECT_TRUE(conn().visible());
    EXPECT_TRUE(debug().Display.lines().isEmpty());
}

TEST_F(WindowTest, AfterAFailedProbeTheTcpLinkCanStillBeUsed) {
    PtyPair silent;
    TcpFarEnd tcp;
    session().setSerialPort(silent.slavePath());
    conn().BB_Connect.click();
    // No gateway answered: the port is closed again and Connect is offered.
    EXPECT_FALSE(session().linkOpen());
    EXPECT_TRUE(main().BB_Connect.visible());
    conn().BB_Connect.click();  // again: the port is opened and probed once more
    EXPECT_EQ(debug().Display.lines().count("Connected..."), 2);
    EXPECT_FALSE(session().linkOpen());
    conn().RB_TCP.click();
    conn().ED_host.setText("127.0.0.1");
    conn().ED_TCP.setText(QByteArray::number(tcp.server.serverPort()));
    conn().BB_Connect.click();
    EXPECT_EQ(session().linkKind(), LinkKind::Tcp);
    EXPECT_TRUE(F_Login->visible());
    EXPECT_FALSE(conn().visible());
}

TEST_F(WindowTest, CancelLeavesTheLinksAsTheyAreAndKeepsTheChoices) {
    PtyPair silent;
    session().setSerialPort(silent.slavePath());
    conn().show();
    conn().BB_Connect.click();
    conn().RB_TCP.click();
    conn().ED_host.setText("10.0.0.9");
    conn().BB_Cancel.click();
    EXPECT_FALSE(conn().visible());
    EXPECT_FALSE(session().linkOpen());
    EXPECT_TRUE(main().BB_Connect.visible());
    EXPECT_FALSE(main().BB_Disconnect.visible());
    main().BB_ConnectClick();
    EXPECT_TRUE(conn().visible());
    EXPECT_TRUE(conn().RB_TCP.checked());
    EXPECT_EQ(conn().ED_host.text(), QByteArray("10.0.0.9"));
}

TEST_F(WindowTest, PickingOrTypingAPortRenamesTheSerialPort) {
    conn().CB_Serial.setItems({"ttyS0", "ttyS1", "ttyUSB0"});
    conn().CB_Serial.pick(2);
    EXPECT_EQ(session().serialPort(), QByteArray("ttyUSB0"));
    // A pseudo terminal the system does not list is typed in.
    conn().CB_Serial.type("/tmp/zorv-gateway-123");
    EXPECT_EQ(session().serialPort(), QByteArray("/tmp/zorv-gateway-123"));
    EXPECT_EQ(conn().CB_Serial.text(), QByteArray("/tmp/zorv-gateway-123"));
    // Shown again, the list is the system's of now and the typed choice stays.
    conn().show();
    EXPECT_EQ(conn().CB_Serial.items(), SerialLink::availablePorts());
    EXPECT_EQ(conn().CB_Serial.text(), QByteArray("/tmp/zorv-gateway-123"));
    EXPECT_EQ(session().serialPort(), QByteArray("/tmp/zorv-gateway-123"));
}

// Tells the two ways of entering a text apart: setText is the program's and leaves OnChange alone,
// type is the operator's and reports the change. While the box is not editable, both ignore a text
// that is not in the list.
TEST(ComboBoxTest, OnlyAnEditableBoxTakesATextItDoesNotList) {
    ComboBox box(nullptr, "box");
    box.setItems({"ttyS0"});
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.setText("not-listed");
    box.type("typed");
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_EQ(changes, 0);
    box.setEditable(true);
    box.setText("not-listed");
    EXPECT_EQ(box.text(), QByteArray("not-listed"));
    EXPECT_EQ(changes, 0);
    box.type("typed");
    EXPECT_EQ(box.text(), QByteArray("typed"));
    // Just the one accepted type call has counted, neither setText nor the attempt made before the
    // box became editable.
    EXPECT_EQ(changes, 1);
}

class LoginTest : public WindowTest {
protected:
    void SetUp() override {
        // The link comes first, because the login is sent over it and the tests read at its other
        // end.
        ASSERT_TRUE(far.attach(session()));
        useShortMessageTexts(main());
        F_Login->show();
    }
    TcpFarEnd far;
};

TEST_F(LoginTest, AnEmptyFieldWarnsAndSendsNothing) {
    for (const auto& [id, pw] : {std::pair<QByteArray, QByteArray>{"", "pw"}, {"admin", ""}}) {
        boxes.shown.clear();
        // The reset before a login would overwrite this text, so finding "kept" afterwards shows
        // that the check came before the reset.
        main().ED_PPPoE_ID.setText("kept");
        F_Login->ED_ID.setText(id);
        F_Login->ED_Password.setText(pw);
        F_Login->BB_OK.click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, QByteArray("fill all"));
        EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
        EXPECT_EQ(main().ED_PPPoE_ID.text(), QByteArray("kept"));
    }
    // Read once after both rounds, so bytes sent in either of them would show up here.
    EXPECT_TRUE(far.readRest().isEmpty());
}

// The ID and password go out as two words of one command: a blank would split one, a CR
// (pasted with it) would end the command and send the rest as a command of its own.
TEST_F(LoginTest, AnIdOrPasswordThatIsNotOneWordWarnsAndSendsNothing) {
    const struct {
        const char* id;
        const char* password;
        const char* field;
    } cases[] = {
        {"admin", "admin\rreboot-system", "Password"},
        {"admin", "my pass", "Password"},
        {"admin", "pass\tword", "Password"},
        {"ad min", "pw", "Login ID"},
        {"admin\n", "pw", "Login ID"},
    };
    // Each round spoils one field and leaves the other valid, so the field named in the message
    // must be the faulty one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        boxes.shown.clear();
        main().ED_PPPoE_ID.setText("kept");
        F_Login->ED_ID.setText(c.id);
        F_Login->ED_Password.setText(c.password);
        F_Login->BB_OK.click();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text,
                  QByteArray(c.field) + ": the value cannot contain blanks or control characters.");
        EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
        EXPECT_EQ(main().ED_PPPoE_ID.text(), QByteArray("kept"));
    }
    // Gives bytes sent by mistake 20 ms to arrive; an immediate read could miss them and pass.
    pumpFor(20);
    EXPECT_TRUE(far.readRest().isEmpty());
}

TEST_F(LoginTest, OkResetsTheWindowSendsTheLoginAndExpectsItsAnswer) {
    TF_zorv_config_main& m = main();
    // The lines up to the click leave traces of an earlier session in the grid, the counters, the
    // fields, the status text and the page, so that each check below sees a real change.
    m.SG_VoIP_Phone_number.setRowCount(4);
    session().counters.Voice_Port_Count = 3;
    session().counters.GK_IP_Found = session().counters.SIP_Server_Found =
        session().counters.Call_Agent_Found = true;
    for (Edit* e :
         {&m.ED_PSTN_dialing, &m.ED_SIP_Username, &m.ED_service_SNMP, &m.ED_service_TFTP}) {
        e->setText("x");
    }
    m.ED_SIP_Server_2.setText("1.2.3.4");
    m.M_State_Info.append("status");
    m.PageControl1.setActivePage(&m.Tab_About);
    F_Login->ED_ID.setText("admin");
    F_Login->ED_Password.setText("my-pass");
    F_Login->BB_OK.click();

    // The password goes out in clear, 26 bytes with the CR, while the log line below shows
    // <secret>. The hyphen also shows that a password may contain more than letters.
    EXPECT_EQ(far.read(26), QByteArray("start-login admin my-pass\r"));
    EXPECT_EQ(debug().Display.lines().last(),
              QByteArray("Send_Message : start-login admin <secret>\r"));
    // Tells the session to take the next answer as the reply to a login.
    EXPECT_EQ(session().Request_Code, RequestCode::Login);
    EXPECT_EQ(m.SG_VoIP_Phone_number.rowCount(), 2);
    EXPECT_EQ(session().counters.Voice_Port_Count, 0);
    EXPECT_FALSE(session().counters.GK_IP_Found || session().counters.SIP_Server_Found ||
                 session().counters.Call_Agent_Found);
    for (Edit* e :
         {&m.ED_PSTN_dialing, &m.ED_SIP_Username, &m.ED_service_SNMP, &m.ED_service_TFTP}) {
        EXPECT_TRUE(e->text().isEmpty()) << e->name().constData();
    }
    EXPECT_EQ(m.ED_SIP_Server_2.text(), Edit::kEmptyAddress);
    EXPECT_EQ(m.ED_server_URL.text(), QByteArray("http://"));
    EXPECT_TRUE(m.M_State_Info.lines().isEmpty());
    EXPECT_EQ(m.PageControl1.activePage(), &m.Tab_LAN);
    // OK sends the login but does not close the dialog.
    EXPECT_TRUE(F_Login->visible());
}

TEST_F(LoginTest, EnterInThePasswordFieldPressesOkButNotInTheIdField) {
    F_Login->ED_ID.setText("admin");
    F_Login->ED_Password.setText("pw");
    // The key is handed back unchanged by both fields, so the return value cannot tell them apart;
    // the bytes at the far end do.
    EXPECT_EQ(F_Login->ED_ID.keyPress('\r'), '\r');
    EXPECT_TRUE(far.readRest().isEmpty());
    EXPECT_EQ(F_Login->ED_Password.keyPress('\r'), '\r');
    // Just one login of 21 bytes is awaited, from the Enter in the password field.
    EXPECT_EQ(far.read(21), QByteArray("start-login admin pw\r"));
}

TEST_F(LoginTest, CancelClosesTheDialogAndKeepsTheLink) {
    F_Login->BB_Cancel.click();
    EXPECT_FALSE(F_Login->visible());
    EXPECT_TRUE(session().linkOpen());
    EXPECT_TRUE(main().P_main.visible());
}
