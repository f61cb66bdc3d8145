#include "tests/support/gateway_fixture.h"
#include "tools/gateway-sim/script_parser.h"
#include "writer/script_reader.h"
#include "writer/script_writer.h"

using gwsim::GatewayConfig;

namespace {

using Lines = QList<QByteArray>;

struct Setting {
    const char* name;
    std::function<void(TF_zorv_config_main&)> change;
};

const Setting kSettings[] = {
    {"as read", [](TF_zorv_config_main&) {}},
    {"sip on a fixed address",
     [](TF_zorv_config_main& m) {
         m.RG_Network_type.setItemIndex(2);
         m.ED_Static_IP_address.setText("192.168.7.2");
         m.ED_Static_Netmask.setText("255.255.255.0");
         m.ED_Static_router.setText("192.168.7.1");
         m.ED_Static_DNS.setText("192.168.7.53");
         m.RG_Protocol.setItemIndex(1);
         m.ED_SIP_Username.setText("alice");
         m.ED_SIP_password.setText("secret");
         m.ED_SIP_Server_1.setText("10.2.0.1");
         m.ED_SIP_Server_2.setText("10.2.0.2");
     }},
    {"pppoe with upgrade and services",
     [](TF_zorv_config_main& m) {
         m.RG_Network_type.setItemIndex(0);
         m.ED_PPPoE_ID.setText("user9");
         m.ED_PPPoE_Password.setText("pw9");
         m.RB_PPPoE.setChecked(true);
         m.CK_auto_upgrade.setChecked(true);
         m.ED_server_URL.setText("http://upgrade.example/zv");
         m.ED_auto_upgrade_ID.setText("up");
         m.ED_auto_upgrade_password.setText("uppw");
         m.CK_service_ftp.setChecked(true);
         m.ED_service_telnet.setText("2323");
     }},
};

}  // namespace

// A script the gateway has taken (through its own strict parser) reads back from the gateway
// as the same settings the script reader takes from the script itself.
TEST_F(GatewayTest, AScriptReadsAsTheGatewayReadsIt) {
    startGateway(GatewayConfig::sample());
    connectAndRead(false);
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(s.name);
        s.change(main());
        const Lines script = configurationScript(main());
        const gwsim::ParseResult parsed = gwsim::parseScript(script, GatewayConfig::sample());
        ASSERT_TRUE(parsed.ok) << parsed.errorLine << ": " << parsed.error.constData();

        main().BB_Disconnect.click();
        startGateway(parsed.config);
        connectAndRead(false);
        const Lines fromGateway = configurationScript(main());

        EXPECT_TRUE(readConfigurationScript(script.join('\n')).isEmpty());
        EXPECT_EQ(configurationScript(main()).join('\n').toStdString(),
                  fromGateway.join('\n').toStdString());
    }
}
