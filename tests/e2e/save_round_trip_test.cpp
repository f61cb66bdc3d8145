/*
 * Edits the settings in the window, saves them to a simulated gateway, reconnects and checks that
 * the same settings are read back. edit() makes the changes, and saved() takes a snapshot of the
 * window as a map from control name to value, once before the save and once after the second read.
 * Both depend on the network type and protocol of the case, so only settings that apply to it are
 * filled in and compared. The order matters: the first snapshot must come after the edits and
 * before the link is dropped.
 */
#include <QMap>

#include "tests/support/gateway_fixture.h"

using gwsim::GatewayConfig;

namespace {

struct RoundTrip {
    const char* name;
    bool serial;
    int network;   // 0 PPPoE, 1 DHCP, 2 fixed
    int protocol;  // 0 H323, 1 SIP, 2 MGCP
};

// Lets GoogleTest print the case by its name instead of as raw bytes.
void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << r.name;
}

// Changes settings of every kind, as an operator would.
void edit(TF_zorv_config_main& m, const RoundTrip& r) {
    // DHCP (1) has no boxes of its own to fill, so it has no branch below.
    m.RG_Network_type.click(r.network);
    if (r.network == 0) {
        m.ED_PPPoE_ID.setText("new-user");
        m.ED_PPPoE_Password.setText("new-pass");
        m.ED_PPPoE_DNS.setText("10.44.0.53");
    } else if (r.network == 2) {
        m.ED_Static_IP_address.setText("172.20.1.9");
        m.ED_Static_Netmask.setText("255.255.0.0");
        m.ED_Static_router.setText("172.20.0.1");
        m.ED_Static_DNS.setText("172.20.0.2");
    }
    // A click flips the box, so the new state is the opposite of what was read from the gateway.
    // That makes it a real change whatever the sample holds.
    m.CK_Cable_modem.click();
    (r.network == 0 ? m.RB_PPPoE : r.network == 2 ? m.RB_IP : m.RB_DHCP).click();
    m.CK_service_ftp.click();
    m.CK_service_telnet.click();
    m.ED_service_http.setText("8081");
    // An empty port is a case of its own: it must come back empty and not as a default or the old
    // number.
    m.ED_service_SNMP.setText("");
    m.CK_auto_upgrade.click();
    m.ED_server_URL.setText("http://upgrade.example/fw");
    m.ED_auto_upgrade_ID.setText("fwuser");
    m.ED_auto_upgrade_password.setText("fwpass");
    m.CK_upgrade_complete_restart.click();
    m.RG_Protocol.click(r.protocol);
    if (r.protocol == 0) {
        m.ED_H323_ID.setText("gw-new");
        m.ED_GK_password.setText("gk-new");
        m.ED_Gatekeeper_IP.setText("10.5.0.1");
        m.ED_Gatekeeper_IP2.setText("10.5.0.2");
        m.ED_NUM.setText("051");
    } else if (r.protocol == 1) {
        m.ED_SIP_Username.setText("bob");
        m.ED_SIP_password.setText("bobpw");
        m.ED_SIP_Server_1.setText("10.6.0.1");
        m.ED_SIP_Server_2.setText("10.6.0.2");
    } else {
        m.ED_MGCP_CallAgent_1.setText("10.7.0.1");
        m.ED_MGCP_CallAgent_2.setText("10.7.0.2");
    }
    // Column 2 holds the phone number and row 1 is the first port. One number is set and the next
    // is removed, so both adding and clearing go through the save.
    m.SG_VoIP_Phone_number.setCell(2, 1, "5551");
    m.SG_VoIP_Phone_number.setCell(2, 2, "");
}

// The settings a save carries, by name.
QMap<QByteArray, QByteArray> saved(TF_zorv_config_main& m, const RoundTrip& r) {
    QMap<QByteArray, QByteArray> v;
    // Keys are the controls' own names, so a mismatch is reported by the name of the control. Two
    // controls with the same name would overwrite each other.
    auto flag = [&](const Control& c, bool on) { v[c.name()] = on ? "on" : "off"; };
    auto text = [&](const Edit& e) { v[e.name()] = e.text(); };
    v["RG_Network_type"] = QByteArray::number(m.RG_Network_type.itemIndex());
    v["RG_Protocol"] = QByteArray::number(m.RG_Protocol.itemIndex());
    flag(m.CK_Cable_modem, m.CK_Cable_modem.checked());
    flag(m.RB_DHCP, m.RB_DHCP.checked());
    flag(m.RB_PPPoE, m.RB_PPPoE.checked());
    flag(m.RB_IP, m.RB_IP.checked());
    for (CheckBox* c : {&m.CK_service_ftp, &m.CK_service_http, &m.CK_service_SNMP,
                        &m.CK_service_telnet, &m.CK_service_TFTP, &m.CK_service_zorv,
                        &m.CK_auto_upgrade, &m.CK_upgrade_complete_restart}) {
        flag(*c, c->checked());
    }
    for (Edit* e : {&m.ED_service_ftp, &m.ED_service_http, &m.ED_service_SNMP, &m.ED_service_telnet,
                    &m.ED_service_TFTP, &m.ED_service_zorv, &m.ED_server_URL, &m.ED_auto_upgrade_ID,
                    &m.ED_auto_upgrade_password}) {
        text(*e);
    }
    // Boxes of the other network types are left out, because the save is not expected to carry
    // them. The protocol boxes below are chosen the same way.
    if (r.network == 0) {
        for (Edit* e : {&m.ED_PPPoE_ID, &m.ED_PPPoE_Password, &m.ED_PPPoE_DNS}) {
            text(*e);
        }
    } else if (r.network == 2) {
        for (Edit* e : {&m.ED_Static_IP_address, &m.ED_Static_Netmask, &m.ED_Static_router,
                        &m.ED_Static_DNS}) {
            text(*e);
        }
    }
    if (r.protocol == 0) {
        for (Edit* e : {&m.ED_H323_ID, &m.ED_GK_password, &m.ED_Gatekeeper_IP, &m.ED_Gatekeeper_IP2,
                        &m.ED_NUM}) {
            text(*e);
        }
    } else if (r.protocol == 1) {
        for (Edit* e :
             {&m.ED_SIP_Username, &m.ED_SIP_password, &m.ED_SIP_Server_1, &m.ED_SIP_Server_2}) {
            text(*e);
        }
    } else {
        for (Edit* e : {&m.ED_MGCP_CallAgent_1, &m.ED_MGCP_CallAgent_2}) {
            text(*e);
        }
    }
    const StringGrid& g = m.SG_VoIP_Phone_number;
    // Row 0 is the heading. Keys have the form "grid column,row", so the number of the first port
    // is stored under "grid 2,1".
    for (int row = 1; row < g.rowCount(); ++row) {
        // Under MGCP the pots peers carry no number, so only the ports come back.
        const int cols = r.protocol == 2 ? 2 : 3;
        for (int col = 0; col < cols; ++col) {
            v["grid " + QByteArray::number(col) + "," + QByteArray::number(row)] = g.cell(col, row);
        }
    }
    return v;
}

class RoundTripTest : public GatewayTest, public ::testing::WithParamInterface<RoundTrip> {};

}  // namespace

TEST_P(RoundTripTest, WhatIsSavedIsReadBack) {
    const RoundTrip& r = GetParam();
    startGateway(GatewayConfig::sample());
    connectAndRead(r.serial);
    edit(main(), r);
    // Taken from the window after the edits, so it also covers settings that edit() left alone.
    const QMap<QByteArray, QByteArray> before = saved(main(), r);

    main().BB_Save.click();
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    // Any other box, such as a lost link, stops the test here, as the read back would then mean
    // nothing.
    ASSERT_EQ(boxes.shown[0].text, QByteArray("Save was complete\rRestart to apply"))
        << boxes.shown[0].text.constData();
    // These two look into the gateway itself. They show that the values got there, which the
    // window alone could not prove, since it might just have kept its own text.
    EXPECT_EQ(gateway->config().services[1].port, QByteArray("8081"));
    EXPECT_EQ(gateway->config().upgradeUrl, QByteArray("http://upgrade.example/fw"));

    // Dropping the link and connecting again forces a full new read.
    main().BB_Disconnect.click();
    ASSERT_TRUE(main().BB_Connect.visible());
    connectAndRead(r.serial);
    const QMap<QByteArray, QByteArray> after = saved(main(), r);
    for (auto it = before.begin(); it != before.end(); ++it) {
        // A key missing from the second snapshot counts as an empty value, so a lost port row
        // shows up through its name and type.
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().constData();
    }
}

// Not every pair of type and protocol is run, but each network type and each protocol appears at
// least twice, with different partners. One case goes over the serial link.
INSTANTIATE_TEST_SUITE_P(EveryTypeAndProtocol, RoundTripTest,
                         ::testing::Values(RoundTrip{"TcpPppoeH323", false, 0, 0},
                                           RoundTrip{"TcpDhcpSip", false, 1, 1},
                                           RoundTrip{"TcpFixedMgcp", false, 2, 2},
                                           RoundTrip{"TcpFixedH323", false, 2, 0},
                                           RoundTrip{"TcpPppoeSip", false, 0, 1},
                                           RoundTrip{"TcpDhcpMgcp", false, 1, 2},
                                           RoundTrip{"SerialFixedSip", true, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
