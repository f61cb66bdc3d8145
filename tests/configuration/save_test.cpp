/*
 * Drives a save from the button click to the closing message box, with the test playing the
 * gateway at the far end of the link. A click first checks the fields; a refusal shows one box,
 * opens the page concerned and sends nothing. Otherwise the framing goes out, the second start tag
 * releases the script, and the second end tag after it ends the save. The tests feed those tags in
 * various orders and amounts, then look at the bytes sent, the boxes shown and the session's
 * state.
 */
#include <functional>

#include "tests/support/link_fixture.h"
#include "tests/support/test_names.h"

namespace {

// The link is attached while the fixture is constructed, so it is in place before a test body
// runs. The short message texts set in SetUp are the ones that the tables below compare with.
class SaveTest : public WindowTest {
protected:
    void SetUp() override { useShortMessageTexts(main()); }
    FakeLink& far{attachFakeLink(session())};
};

// The network index is 0 for PPPoE, 1 for DHCP and 2 for a fixed address; the protocol index is 0
// for H.323, 1 for SIP and 2 for MGCP. The three flags say whether the matching fields are filled
// in well enough to pass.
struct CheckCase {
    const char* name;
    int network;
    int protocol;
    bool pppoeFilled, fixedFilled, voipFilled;
    const char* message;  // nullptr: the save starts
    const char* page;
};

// The network fields are checked before the protocol's: "fixed missing" also lacks its MGCP
// server, yet only the static address is reported. Fields of a type or protocol that is not
// selected are ignored.
const CheckCase kChecks[] = {
    {"pppoe missing", 0, 0, false, true, true, "setup pppoe", "Tab_LAN"},
    {"pppoe then sip missing", 0, 1, true, true, false, "setup voip", "Tab_VoIP"},
    {"pppoe and sip fine", 0, 1, true, false, true, nullptr, nullptr},
    {"dhcp ignores pppoe and fixed", 1, 0, false, false, false, nullptr, nullptr},
    {"dhcp with mgcp missing", 1, 2, true, true, false, "setup voip", "Tab_VoIP"},
    {"fixed missing", 2, 2, true, false, false, "setup static ip", "Tab_LAN"},
    {"fixed and mgcp fine", 2, 2, false, true, true, nullptr, nullptr},
    {"fixed with h323 passes whatever its fields", 2, 0, false, true, false, nullptr, nullptr},
};

}  // namespace

TEST_F(SaveTest, TheChecksFollowTheNetworkTypeAndProtocol) {
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.name);
        TF_zorv_config_main& m = main();
        boxes.shown.clear();
        // Drops what the previous case sent, so that the checks below see this case's bytes only.
        far.readRest();
        m.RG_Network_type.setItemIndex(c.network);
        m.RG_Protocol.setItemIndex(c.protocol);
        m.ED_PPPoE_ID.setText(c.pppoeFilled ? "id" : "");
        m.ED_PPPoE_Password.setText("pw");
        m.ED_Static_IP_address.setText(c.fixedFilled ? "10.0.0.2" : "10.0.0.2");
        // The netmask decides whether the fixed setup is complete: 255.0.0 lacks its fourth group.
        m.ED_Static_Netmask.setText(c.fixedFilled ? "255.0.0.0" : "255.0.0");
        m.ED_SIP_Server_1.setText(c.voipFilled ? "10.2.0.1" : "");
        m.ED_SIP_Username.setText("alice");
        m.ED_MGCP_CallAgent_1.setText(c.voipFilled ? "10.3.0.1" : "10.3..1");
        // The page, request code and status mode start at values that the click has to change or
        // preserve. A refusal must open the expected page and leave the request code at Dns, while
        // status mode ends in both outcomes.
        m.PageControl1.setActivePage(&m.Tab_About);
        session().Request_Code = RequestCode::Dns;
        session().Status_Mode = true;
        m.BB_SaveClick();
        EXPECT_FALSE(session().Status_Mode);
        if (c.message) {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].text, QByteArray(c.message));
            EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
            EXPECT_EQ(m.PageControl1.activePage()->name(), QByteArray(c.page));
            EXPECT_EQ(session().Request_Code, RequestCode::Dns);
            EXPECT_TRUE(far.readRest().isEmpty());
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty());
            EXPECT_EQ(session().Request_Code, RequestCode::Save);
            const QByteArray framing = "\rwrite-system\r!START-TAG!\r";
            EXPECT_EQ(far.read(framing.size()), framing);
        }
    }
}

// DHCP needs no fields and the server is filled in, which leaves the user name as the reason for
// the refusal.
TEST_F(SaveTest, SipNeedsAUserNameAfterAGoodServer) {
    main().RG_Network_type.setItemIndex(1);
    main().RG_Protocol.setItemIndex(1);
    main().ED_SIP_Server_1.setText("10.2.0.1");
    main().BB_SaveClick();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("setup voip"));
}

namespace {

// DHCP has no network fields to fill in, so the save passes that check without further setup.
void startSave(TF_zorv_config_main& m) {
    m.RG_Network_type.setItemIndex(1);
    m.BB_SaveClick();
}

}  // namespace

TEST_F(SaveTest, TheSecondStartTagSendsTheScriptAndTheSecondEndTagCompletes) {
    startSave(main());
    // The framing is 26 bytes long: a carriage return, write-system, another return, the 11 bytes
    // of the start tag and a last return.
    far.read(26);
    far.write("!START-TAG!\r\n");
    far.write("script line echo\r\n");
    EXPECT_TRUE(far.readRest().isEmpty());
    // A tag followed by other words still counts, so this is the second one and releases the
    // script.
    far.write("!START-TAG! ready\r\n");
    const QByteArray script = far.readUntil("!END-TAG!\r");
    ASSERT_TRUE(script.endsWith("!END-TAG!\r"));
    // The gateway may echo the script's lines, however it spaces them.
    const QList<QByteArray> lines = script.split('\r');
    // Echoed script lines are matched whatever their outer blanks, so these two must not turn up
    // as remarks when the save ends.
    far.write("  " + lines.value(0) + "\r\n" + lines.value(1) + "  \r\n");
    far.write("!END-TAG!\r\n");
    // Gives a box shown too early, after one end tag, the time to appear.
    pumpFor(20);
    EXPECT_TRUE(boxes.shown.isEmpty());
    far.write("!END-TAG!\r\n");
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    EXPECT_EQ(boxes.shown[0].text, QByteArray("Save was complete\rRestart to apply"));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("OK"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Information);
    EXPECT_TRUE(session().saveRemarks().isEmpty());
    // Every further end tag shows the box again.
    far.write("!END-TAG!\r\n");
    ASSERT_TRUE(waitUntil([&] { return boxes.shown.size() == 2; }));
}

// However often the gateway repeats its start tag, a save sends one script.
TEST_F(SaveTest, RepeatedStartTagsSendOneScript) {
    for (const int extra : {1, 3, 500}) {
        SCOPED_TRACE(extra);
        // From the second pass on, this starts a save while the last one still waits for its end
        // tags, so the counts must begin afresh.
        startSave(main());
        far.readRest();
        QByteArray tags;
        for (int i = 0; i < 2 + extra; ++i) {
            tags += "!START-TAG!\r\n";
        }
        far.write(tags);
        pumpFor(20);
        const QByteArray sent = far.readRest();
        // The script ends with its end tag, so counting those tags counts the scripts sent.
        EXPECT_EQ(sent.count("!END-TAG!\r"), 1);
        EXPECT_TRUE(sent.endsWith("!END-TAG!\r"));
    }
}

// A gateway that refuses the script still ends with two end tags; what it said besides them
// is shown, and the save is not called complete.
TEST_F(SaveTest, WhatTheGatewaySaysBesidesItsTagsIsShownInsteadOfCompletion) {
    // Bare tags are left out of the remarks, but a tag with words after it both counts as a tag
    // and is shown. Each remark ends with a carriage return and has its runs of blanks reduced to
    // one, as "no such   command" shows.
    const struct {
        const char* name;
        const char* answer;
        const char* shown;
    } cases[] = {
        {"error line", "!END-TAG!\r\n% Error in line 3: bad\r\n!END-TAG!\r\n",
         "\r% Error in line 3: bad\r"},
        {"words after the end tag", "!END-TAG!\r\n!END-TAG! failed, configuration unchanged\r\n",
         "\r!END-TAG! failed, configuration unchanged\r"},
        {"the simulator's refusal",
         "!END-TAG!\r\n% Error in line 3: no such   command\r\n!END-TAG! failed\r\n",
         "\r% Error in line 3: no such command\r!END-TAG! failed\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        startSave(main());
        far.write("!START-TAG!\r\n!START-TAG!\r\n");
        far.readRest();
        far.write(c.answer);
        ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
        EXPECT_EQ(boxes.shown[0].text, "save doubtful:" + QByteArray(c.shown));
        EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Warning);
        // A doubtful save is over all the same; the session does not go on waiting for a better
        // answer.
        EXPECT_FALSE(session().saving());
    }
}

// Lines before the script are the gateway's answer to the framing, not to the script.
TEST_F(SaveTest, WhatTheGatewaySaysBeforeTheScriptIsNoRemark) {
    startSave(main());
    far.write("write-system\r\nSend the configuration.\r\n!START-TAG!\r\n!START-TAG!\r\n");
    far.readRest();
    far.write("!END-TAG!\r\n!END-TAG!\r\n");
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    // The information icon marks a save without remarks; a single remark would have made it a
    // warning.
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Information);
}

// Two end tags before the script was sent must not report a save that never happened.
TEST_F(SaveTest, EndTagsBeforeTheScriptCompleteNothing) {
    startSave(main());
    far.read(26);
    // The early end tags must neither complete the save nor count towards the two that follow the
    // script. The start tags after them still release it.
    far.write("!END-TAG!\r\n!END-TAG!\r\n!START-TAG!\r\n!START-TAG!\r\n");
    const QByteArray script = far.readUntil("!END-TAG!\r");
    ASSERT_TRUE(script.endsWith("!END-TAG!\r"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    far.write("!END-TAG!\r\n!END-TAG!\r\n");
    ASSERT_TRUE(waitUntil([&] { return boxes.shown.size() == 1; }));
}

TEST_F(SaveTest, ASecondSaveStartsTheHandshakeAgain) {
    startSave(main());
    far.read(26);
    far.write("!START-TAG!\r\n");
    ASSERT_TRUE(waitUntil([&] { return session().Start_Tag_Count == 1; }));
    startSave(main());
    // The new save must forget the tag already seen. If the count stayed at 1, the single tag
    // written below would be taken for the second and send the script.
    EXPECT_EQ(session().Start_Tag_Count, 0);
    EXPECT_EQ(far.read(26), QByteArray("\rwrite-system\r!START-TAG!\r"));
    far.write("!START-TAG!\r\n");
    pumpFor(20);
    EXPECT_TRUE(far.readRest().isEmpty());
}

TEST_F(SaveTest, ATagLineOutsideASaveIsNotTheHandshakes) {
    session().Request_Code = RequestCode::Dns;
    far.write("!START-TAG!\r\n!START-TAG!\r\n");
    pumpFor(20);
    EXPECT_TRUE(far.readRest().isEmpty());
}

namespace {

// One change to otherwise valid settings, and the refusal it should cause. The message is one of
// the templates set in the test, with %1 replaced by the setting's label.
struct ValueCase {
    const char* name;
    std::function<void(TF_zorv_config_main&)> change;
    const char* page;   // nullptr: the settings may go out
    const char* field;  // the control that gets the focus
    const char* message;
};

using Mw = TF_zorv_config_main;

// Fills in what the SIP check requires, so that a case gets past it and is judged by the value it
// changes.
void sip(Mw& m) {
    m.RG_Protocol.setItemIndex(1);
    m.ED_SIP_Username.setText("alice");
    m.ED_SIP_Server_1.setText("10.2.0.1");
}

// Does the same for a fixed address. The router stays as it was, for the case to set.
void fixedAddress(Mw& m) {
    m.RG_Network_type.setItemIndex(2);
    m.ED_Static_IP_address.setText("10.0.0.2");
    m.ED_Static_Netmask.setText("255.0.0.0");
}

// Values a script line cannot carry: the gateway splits lines into words on blanks, so such a
// value would arrive cut or be refused while the save looked complete.
const ValueCase kValueCases[] = {
    {"a phone number with a blank", [](Mw& m) { m.SG_VoIP_Phone_number.setCell(2, 1, "555 1234"); },
     "Tab_VoIP", "SG_VoIP_Phone_number", "value Phone number 0/0"},
    {"a phone number with a blank under mgcp goes nowhere",
     [](Mw& m) {
         m.RG_Protocol.setItemIndex(2);
         m.ED_MGCP_CallAgent_1.setText("10.3.0.1");
         // The same number is refused in the H.323 case above. Under MGCP it is not sent, so its
         // blank does no harm.
         m.SG_VoIP_Phone_number.setCell(2, 1, "555 1234");
     },
     nullptr, nullptr, nullptr},
    {"a sip password with a blank",
     [](Mw& m) {
         sip(m);
         m.ED_SIP_password.setText("pa ss");
     },
     "Tab_VoIP", "ED_SIP_password", "value sip-password"},
    {"a sip password with a blank under h323 goes nowhere",
     [](Mw& m) { m.ED_SIP_password.setText("pa ss"); }, nullptr, nullptr, nullptr},
    {"a sip server out of range",
     [](Mw& m) {
         sip(m);
         // All four groups are filled, so the address is complete and only the range of 0 to 255
         // can refuse it.
         m.ED_SIP_Server_1.setText("300.1.1.1");
     },
     "Tab_VoIP", "ED_SIP_Server_1", "address sip-primary-server"},
    {"a secondary sip server half filled",
     [](Mw& m) {
         sip(m);
         // A secondary server may be left empty, but once begun it needs all four groups.
         m.ED_SIP_Server_2.setText("10.2");
     },
     "Tab_VoIP", "ED_SIP_Server_2", "address sip-secondary-server"},
    {"a gatekeeper out of range", [](Mw& m) { m.ED_Gatekeeper_IP.setText("10.0.0.256"); },
     "Tab_VoIP", "ED_Gatekeeper_IP", "address Primary GK IP"},
    // A leading zero is octal to some readers: the same text would reach another host.
    {"a gatekeeper with a leading zero", [](Mw& m) { m.ED_Gatekeeper_IP.setText("192.168.1.010"); },
     "Tab_VoIP", "ED_Gatekeeper_IP", "address Primary GK IP"},
    {"a gatekeeper with leading zeros in two groups",
     [](Mw& m) { m.ED_Gatekeeper_IP2.setText("192.168.001.009"); }, "Tab_VoIP", "ED_Gatekeeper_IP2",
     "address Secondary  GK IP"},
    {"a gatekeeper with blanks before its digits",
     [](Mw& m) { m.ED_Gatekeeper_IP.setText("192.168.  1. 10"); }, nullptr, nullptr, nullptr},
    {"a gatekeeper at the top of the range",
     [](Mw& m) { m.ED_Gatekeeper_IP.setText("255.255.255.255"); }, nullptr, nullptr, nullptr},
    {"an h323 id with a tab", [](Mw& m) { m.ED_H323_ID.setText("gw\t7"); }, "Tab_VoIP",
     "ED_H323_ID", "value H323 ID"},
    {"a gatekeeper password with a substitute byte",
     [](Mw& m) { m.ED_GK_password.setText("Passw\x7Frt"); }, "Tab_VoIP", "ED_GK_password",
     "value Password"},
    {"an area number with a blank", [](Mw& m) { m.ED_NUM.setText("0 2"); }, "Tab_VoIP", "ED_NUM",
     "value Area number"},
    {"a pppoe id with a blank",
     [](Mw& m) {
         m.RG_Network_type.setItemIndex(0);
         m.ED_PPPoE_ID.setText("id 1");
         // With both the id and the password present, the refusal is about the blank and not about
         // a missing login.
         m.ED_PPPoE_Password.setText("pw");
     },
     "Tab_LAN", "ED_PPPoE_ID", "value Login ID"},
    {"a fixed router out of range",
     [](Mw& m) {
         fixedAddress(m);
         m.ED_Static_router.setText("10.0.0.999");
     },
     "Tab_LAN", "ED_Static_router", "address Default router"},
    {"a fixed address that is fine",
     [](Mw& m) {
         fixedAddress(m);
         m.ED_Static_router.setText("10.0.0.1");
         m.ED_Static_DNS.setText("10.0.0.53");
     },
     nullptr, nullptr, nullptr},
    {"a service port out of range", [](Mw& m) { m.ED_service_http.setText("65536"); },
     "Tab_Service", "ED_service_http", "port HTTP"},
    {"a service port with a letter", [](Mw& m) { m.ED_service_telnet.setText("23o"); },
     "Tab_Service", "ED_service_telnet", "port Telnet"},
    {"a service port of zero", [](Mw& m) { m.ED_service_ftp.setText("0"); }, "Tab_Service",
     "ED_service_ftp", "port FTP"},
    {"service ports at the edges",
     [](Mw& m) {
         // Both ends of the port range are accepted; the cases above refuse 0 and 65536 just
         // outside it.
         m.ED_service_ftp.setText("1");
         m.ED_service_http.setText("65535");
     },
     nullptr, nullptr, nullptr},
    {"an upgrade url with a blank", [](Mw& m) { m.ED_server_URL.setText("http://a b"); },
     "Tab_Auto_upgrade", "ED_server_URL", "value Server URL"},
    {"an upgrade password without an id", [](Mw& m) { m.ED_auto_upgrade_password.setText("upw"); },
     "Tab_Auto_upgrade", "ED_auto_upgrade_ID", "missing Login ID"},
};

// SaveTest already brings in the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class SaveValueTest : public SaveTest, public ::testing::WithParamInterface<ValueCase> {};

}  // namespace

TEST_P(SaveValueTest, ValuesAScriptLineCannotCarryAreRefusedBeforeAnythingIsSent) {
    const ValueCase& c = GetParam();
    TF_zorv_config_main& m = main();
    m.Msg_Bad_Value = "value %1";
    m.Msg_Bad_Port = "port %1";
    m.Msg_Bad_Address = "address %1";
    m.Msg_Missing_Value = "missing %1";
    // DHCP with H.323 passes without any field filled in, so a refusal comes from the case's
    // change. That change runs after these lines and may select another type or protocol.
    m.RG_Network_type.setItemIndex(1);
    m.RG_Protocol.setItemIndex(0);
    // Column 0 holds the port's label, which the message for a bad phone number repeats, and
    // column 2 holds the number.
    m.SG_VoIP_Phone_number.setCell(0, 1, "0/0");
    m.SG_VoIP_Phone_number.setCell(2, 1, "1001");
    c.change(m);
    m.PageControl1.setActivePage(&m.Tab_About);
    // Connected after the change and before the click, so the list holds the focus requests made
    // by the save. It must end up with exactly one.
    QList<QByteArray> focused;
    for (Control* control : m.descendants<Control>()) {
        QObject::connect(control->events(), &ControlEvents::focusRequested, control->events(),
                         [&focused, control] { focused << control->name(); });
    }
    m.BB_SaveClick();
    if (!c.page) {
        EXPECT_TRUE(boxes.shown.isEmpty());
        // Only the framing is out at this point, because no start tag has been answered yet.
        EXPECT_EQ(far.readRest(), QByteArray("\rwrite-system\r!START-TAG!\r"));
        return;
    }
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray(c.message));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
    EXPECT_EQ(m.PageControl1.activePage()->name(), QByteArray(c.page));
    EXPECT_EQ(focused, QList<QByteArray>{c.field});
    EXPECT_TRUE(far.readRest().isEmpty());
    EXPECT_FALSE(session().saving());
}

// The case names contain blanks, which test names may not, so testName converts them.
INSTANTIATE_TEST_SUITE_P(Values, SaveValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return testName(info.param.name); });

// A link lost once the whole script went out: whether the gateway saved it is unknown, and the
// warning says so instead of claiming nothing was written.
TEST_F(WindowTest, ALinkLostAfterTheWholeScriptLeavesTheSaveUnknown) {
    useShortMessageTexts(main());
    for (const bool scriptSent : {false, true}) {
        SCOPED_TRACE(scriptSent);
        boxes.shown.clear();
        // Each pass has its own connection, since the previous one was closed to lose the link.
        TcpFarEnd far;
        ASSERT_TRUE(far.attach(session()));
        main().RG_Network_type.setItemIndex(1);
        session().beginSave();
        far.readUntil("!START-TAG!\r");
        if (scriptSent) {
            far.write("!START-TAG!\r\n!START-TAG!\r\n");
            // Reading up to the end tag makes sure that the whole script has left before the link
            // is closed. In the other pass only the framing has gone out, so the plain lost-link
            // text is right.
            far.readUntil("!END-TAG!\r");
        }
        far.peer->close();
        ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
        EXPECT_EQ(boxes.shown[0].text, scriptSent ? "save unknown" : "link lost");
    }
}
