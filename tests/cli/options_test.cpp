#include <gtest/gtest.h>

#include <QFile>

#include "app/U_zorv_config_main.h"
#include "cli/options.h"
#include "cli/targets.h"
#include "configuration/setting_names.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"

namespace {

// When ok is false the fields after it are not compared, and a serial case does not compare the
// port.
struct EndpointCase {
    const char* targetText;
    bool ok;
    bool serial;
    const char* hostOrDevice;
    int port;
};

const EndpointCase kEndpoints[] = {
    {"tcp:192.0.2.1", true, false, "192.0.2.1", 514},
    {"tcp:gw.example:5140", true, false, "gw.example", 5140},
    {"serial:ttyS0", true, true, "ttyS0", 0},
    {"serial:/dev/ttyUSB0", true, true, "/dev/ttyUSB0", 0},
    {"tcp:", false, false, "", 0},
    {"tcp:host:0", false, false, "", 0},
    {"tcp:host:70000", false, false, "", 0},
    {"tcp:host:x", false, false, "", 0},
    // A port is plain decimal: no sign, no leading zero, no blank.
    {"tcp:host:65535", true, false, "host", 65535},
    {"tcp:host:+15160", false, false, "", 0},
    {"tcp:host:015160", false, false, "", 0},
    {"tcp:host:0514", false, false, "", 0},
    {"tcp:host:-1", false, false, "", 0},
    {"tcp:host: 514", false, false, "", 0},
    {"tcp:host:5140 ", false, false, "", 0},
    {"tcp:host:", false, false, "", 0},
    {"serial:", false, false, "", 0},
    {"udp:host", false, false, "", 0},
    // A host whose last label is a number is an address, and takes the dotted rule: never
    // octal (010 is not 8), never a single number, never handed to a name lookup.
    {"tcp:255.255.255.255", true, false, "255.255.255.255", 514},
    {"tcp:0.0.0.0:1", true, false, "0.0.0.0", 1},
    {"tcp:gw-010.example", true, false, "gw-010.example", 514},
    {"tcp:010.1.1.1", false, false, "", 0},
    {"tcp:127.0.0.010:5140", false, false, "", 0},
    {"tcp:10.1.1.256", false, false, "", 0},
    {"tcp:1.2.3", false, false, "", 0},
    {"tcp:2130706433", false, false, "", 0},
    {"tcp:0x7f.0.0.1", false, false, "", 0},
};

void PrintTo(const EndpointCase& c, std::ostream* os) {
    *os << c.targetText;
}

class EndpointTest : public ::testing::TestWithParam<EndpointCase> {};

// Opening for writing empties an existing file, so a loop can use one name again. The file is
// closed when the function returns, before the caller reads it.
QByteArray writeFile(const TestDirectory& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return dir.filePath(name).toLocal8Bit();
}

}  // namespace

TEST_P(EndpointTest, ParsesATargetOrSaysWhy) {
    const EndpointCase& c = GetParam();
    Endpoint e;
    QString error;
    // Stops the test on a mismatch, because the endpoint's fields mean nothing after an unexpected
    // refusal.
    ASSERT_EQ(parseEndpoint(QString::fromLatin1(c.targetText), &e, &error), c.ok) << c.targetText;
    if (!c.ok) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_EQ(e.serial, c.serial);
    EXPECT_EQ(c.serial ? e.device : e.host, QByteArray(c.hostOrDevice));
    if (!c.serial) {
        EXPECT_EQ(e.port, c.port);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, EndpointTest, ::testing::ValuesIn(kEndpoints));

TEST(Endpoint, AnAddressWithALeadingZeroIsRefusedSayingWhy) {
    Endpoint e;
    QString error;
    ASSERT_FALSE(parseEndpoint(QStringLiteral("tcp:010.1.1.1:514"), &e, &error));
    EXPECT_EQ(error, QStringLiteral("tcp:010.1.1.1:514: 010.1.1.1: the group 010 has a leading "
                                    "zero; write 10 (a leading zero is never read as octal)"));
}

TEST(Inventory, HostsTakeTheDefaultsAndTheirOwnOverrides) {
    TestDirectory dir;
    // Mixes one-line and indented hosts, and leaves core-1 without a port or login of its own.
    const QByteArray path = writeFile(dir, "fleet.yml",
                                      "defaults:\n  login: ops\n  password_env: FLEET_PW\n"
                                      "hosts:\n"
                                      "  gw1: { target: \"tcp:127.0.0.1:5141\" }\n"
                                      "  gw2: { target: \"serial:/dev/ttyUSB0\", login: other,"
                                      " password_file: /run/pw }\n"
                                      "  core-1:\n    target: tcp:10.0.0.1\n");
    QList<Target> hosts;
    QString error;
    ASSERT_TRUE(loadInventory(QString::fromLocal8Bit(path), &hosts, &error)) << error.toStdString();
    ASSERT_EQ(hosts.size(), 3);
    // Hosts keep the order of the file. Sorted by name, core-1 would come first.
    EXPECT_EQ(hosts[0].name, QStringLiteral("gw1"));
    EXPECT_EQ(hosts[0].endpoint.port, 5141);
    EXPECT_EQ(hosts[0].login, QByteArray("ops"));
    EXPECT_EQ(hosts[0].password.kind, PasswordSource::Environment);
    EXPECT_EQ(hosts[0].password.value, QStringLiteral("FLEET_PW"));
    EXPECT_TRUE(hosts[1].endpoint.serial);
    EXPECT_EQ(hosts[1].login, QByteArray("other"));
    // The host's own password_file replaces the password_env of the defaults. Giving both in the
    // same host is an error, as the next test shows.
    EXPECT_EQ(hosts[1].password.kind, PasswordSource::File);
    EXPECT_EQ(hosts[2].endpoint.host, QByteArray("10.0.0.1"));

    QStringList names;
    // The patterns are separated by commas, and a host is taken when one of them matches: gw*
    // takes two hosts and core-? the third.
    for (const Target& t : limitTargets(hosts, QStringLiteral("gw*,core-?"))) {
        names << t.name;
    }
    EXPECT_EQ(names, (QStringList{"gw1", "gw2", "core-1"}));
    // value(0) gives an empty target if nothing matched, so a failure shows as a wrong name and
    // not as a crash.
    EXPECT_EQ(limitTargets(hosts, QStringLiteral("gw[2-9]")).value(0).name, QStringLiteral("gw2"));
    EXPECT_TRUE(limitTargets(hosts, QStringLiteral("nothing*")).isEmpty());
}

TEST(Inventory, BadFilesAreRefusedWithTheReason) {
    TestDirectory dir;
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"hosts: [a, b]\n", "hosts: mapping"},
        {"hosts:\n  gw1: { login: x }\n", "host gw1: no target"},
        {"hosts:\n  gw1: { target: \"ftp:x\" }\n", "host gw1: ftp:x"},
        {"hosts:\n  gw1: { target: \"tcp:x\", colour: red }\n", "unknown key colour"},
        {"hosts:\n  gw1: { targt: \"tcp:x\" }\n", "host gw1: unknown key targt (known: target,"},
        {"hosts:\n  gw1: tcp:x\n", "host gw1: a host is a mapping with a target:"},
        {"host:\n  gw1: { target: \"tcp:x\" }\nhosts: {}\n", "unknown key host (known: defaults"},
        {"hosts:\n  gw1: { target: \"tcp:x\", password_env: A, password_file: B }\n", "both given"},
        {"hosts: {\n", "bad.yml: "},
        {"hosts:\n  gw1: { target: \"tcp:x\" }\n  gw1: { target: \"tcp:y\" }\n",
         "host gw1: given twice"},
    };
    for (const auto& c : cases) {
        const QByteArray path = writeFile(dir, "bad.yml", c.text);
        QList<Target> hosts;
        QString error;
        EXPECT_FALSE(loadInventory(QString::fromLocal8Bit(path), &hosts, &error)) << c.text;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
    QList<Target> hosts;
    QString error;
    EXPECT_FALSE(loadInventory(dir.filePath("missing.yml"), &hosts, &error));
}

// Colons and slashes become underscores, while dots stay so that addresses remain readable. In
// ../x the slash gives .._x, and a further underscore in front keeps the name from starting with a
// dot.
TEST(FileSafeName, KeepsOnlyPlainCharacters) {
    EXPECT_EQ(fileSafeName(QStringLiteral("tcp:10.0.0.1:514")), QStringLiteral("tcp_10.0.0.1_514"));
    EXPECT_EQ(fileSafeName(QStringLiteral("../x")), QStringLiteral("_.._x"));
    EXPECT_EQ(fileSafeName(QStringLiteral("gw-1_a")), QStringLiteral("gw-1_a"));
}

TEST(CommandLine, TakesTheCommandsWithTheirArguments) {
    Options o;
    QString error;
    ASSERT_EQ(parseOptions({"set", "tcp:h", "gw2", "sip.server1=10.0.0.5", "phone.0/0=123",
                            "--dry-run", "--format=json", "-j", "4", "--timeout", "3"},
                           &o, &error),
              ParseOutcome::Run)
        << error.toStdString();
    EXPECT_EQ(o.command, Command::Set);
    EXPECT_EQ(o.targets, (QStringList{"tcp:h", "gw2"}));
    ASSERT_EQ(o.assignments.size(), 2);
    EXPECT_EQ(o.assignments[1].first, QByteArray("phone.0/0"));
    EXPECT_EQ(o.assignments[1].second, QByteArray("123"));
    EXPECT_TRUE(o.dryRun && o.json);
    EXPECT_EQ(o.workers, 4);
    EXPECT_EQ(o.timeout, 3);

    Options d;
    ASSERT_EQ(
        parseOptions({"diff", "--inventory", "f.yml", "--limit", "gw*", "new.cfg"}, &d, &error),
        ParseOutcome::Run);
    EXPECT_EQ(d.file, QStringLiteral("new.cfg"));
    EXPECT_TRUE(d.targets.isEmpty());
    Options h;
    EXPECT_EQ(parseOptions({"get", "--help"}, &h, &error), ParseOutcome::Help);

    Options r;
    EXPECT_EQ(r.restartWaitSeconds, 0);
    ASSERT_EQ(parseOptions({"restart", "tcp:h", "--wait", "--restart-wait", "5"}, &r, &error),
              ParseOutcome::Run)
        << error.toStdString();
    EXPECT_TRUE(r.wait);
    EXPECT_EQ(r.restartWaitSeconds, 5);
}

TEST(CommandLine, RefusesMistakesAndNeverRepeatsAPassword) {
    const QList<QStringList> bad = {
        {},
        {"fetch", "tcp:h"},
        {"get"},
        {"diff", "tcp:h"},
        {"set", "tcp:h"},
        {"set", "tcp:h", "no.such=1"},
        {"lint", "tcp:h", "f.cfg"},
        {"get", "tcp:h", "--limit", "x"},
        {"get", "tcp:h", "-o", "a", "--out", "b"},
        {"diff", "tcp:h", "f", "--dry-run"},
        {"get", "tcp:h", "--format", "xml"},
        {"get", "tcp:h", "--workers", "0"},
        {"get", "tcp:h", "--timeout"},
        {"restart", "tcp:h", "--restart-wait", "5"},
        {"restart", "tcp:h", "--wait", "--restart-wait", "-1"},
        {"get", "tcp:h", "--colour"},
    };
    for (const QStringList& args : bad) {
        Options o;
        QString error;
        EXPECT_EQ(parseOptions(args, &o, &error), ParseOutcome::Error)
            << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    Options asked;
    QString why;
    EXPECT_EQ(parseOptions({"get", "tcp:h", "--password", "x"}, &asked, &why), ParseOutcome::Error);
    EXPECT_TRUE(why.contains(QLatin1String("ZORV_PASSWORD")));
    for (const QStringList& args : {QStringList{"get", "tcp:h", "--password", "Gate-Pass-7"},
                                    QStringList{"get", "tcp:h", "--password=Gate-Pass-7"},
                                    QStringList{"get", "tcp:h", "-p", "Gate-Pass-7"},
                                    QStringList{"get", "tcp:h", "-pGate-Pass-7"},
                                    QStringList{"get", "tcp:h", "--passwd=Gate-Pass-7"}}) {
        Options o;
        QString error;
        EXPECT_EQ(parseOptions(args, &o, &error), ParseOutcome::Error);
        EXPECT_FALSE(error.contains(QLatin1String("Gate-Pass-7"))) << error.toStdString();
    }
}

TEST(CommandLine, TheHelpNamesEverySetting) {
    const QByteArray help = helpText();
    for (const SettingInfo& s : settingNames()) {
        // The spaces on both sides demand the whole name, so service.ftp is not found just because
        // service.ftp.port is listed.
        EXPECT_TRUE(help.contains("    " + s.name + " ")) << s.name.constData();
    }
    for (const char* word : {"EXIT STATUS", "INVENTORY", "ZORV_PASSWORD", "--session-log"}) {
        EXPECT_TRUE(help.contains(word)) << word;
    }
}

class SettingNamesTest : public WindowTest {};

// Each step starts from the form as the last one left it. PC mode ip is accepted under a static
// WAN, then switching to pppoe moves the PC side to DHCP, and the same pc.mode=ip is now refused.
TEST_F(SettingNamesTest, ChoicesAndFlagsRunTheirRulesAsAClickDoes) {
    TF_zorv_config_main& m = main();
    QString error;
    ASSERT_TRUE(applySetting(m, "wan.type", "static", &error)) << error.toStdString();
    ASSERT_TRUE(applySetting(m, "pc.mode", "ip", &error)) << error.toStdString();
    EXPECT_TRUE(m.RB_IP.checked());
    ASSERT_TRUE(applySetting(m, "wan.type", "pppoe", &error));
    EXPECT_EQ(m.RG_Network_type.itemIndex(), 0);
    EXPECT_TRUE(m.GB_PPPoE.visible());
    EXPECT_TRUE(m.RB_DHCP.checked());
    EXPECT_FALSE(applySetting(m, "pc.mode", "ip", &error));
    // The message names the setting that stands in the way, not just the refused one.
    EXPECT_TRUE(error.contains(QLatin1String("wan.type=pppoe")));
    ASSERT_TRUE(applySetting(m, "voip.protocol", "mgcp", &error));
    EXPECT_TRUE(m.GB_MGCP.visible());
    ASSERT_TRUE(applySetting(m, "upgrade.auto", "on", &error));
    EXPECT_TRUE(m.ED_server_URL.enabled());
    ASSERT_TRUE(applySetting(m, "wan.ip", "10.1.2.3", &error));
    // The field holds an address in an aligned form, so the expected text goes through the same
    // function.
    EXPECT_EQ(m.ED_Static_IP_address.text(), Edit::alignToAddress("10.1.2.3"));
    ASSERT_TRUE(applySetting(m, "wan.ip", "", &error));
    // An empty value clears the address to the field's own empty form, which is not an empty text.
    EXPECT_EQ(m.ED_Static_IP_address.text(), Edit::kEmptyAddress);
    ASSERT_TRUE(applySetting(m, "service.ftp.port", "2121", &error));
    EXPECT_EQ(m.ED_service_ftp.text(), QByteArray("2121"));
}

TEST_F(SettingNamesTest, BadValuesAreRefusedAndChangeNothing) {
    TF_zorv_config_main& m = main();
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"wan.type", "fixed"},
                 {"wan.ip", "10.1.2"},
                 {"wan.ip", "300.1.1.1"},
                 {"service.ftp", "yes"},
                 {"service.ftp.port", "0"},
                 {"service.ftp.port", "x"},
                 {"sip.username", "a\rb"},
                 {"phone.9/9", "123"},
                 {"voip.protocol", "H323"},
                 {"nothing.here", "1"},
                 // Pieces the address field would cut to three characters, changing the address.
                 {"wan.ip", "1.2.3.0004"},
                 {"wan.ip", "1.2.3.0x1"},
                 // Octal to some readers: never taken for another address.
                 {"wan.ip", "192.168.1.010"},
                 {"wan.ip", "192.168.001.009"},
                 {"wan.ip", "1.2.3.256"}};
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(applySetting(m, c.name, c.value, &error)) << c.name << "=" << c.value;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.name))) << error.toStdString();
    }
    EXPECT_EQ(m.ED_Static_IP_address.text(), Edit::kEmptyAddress);
    QString error;
    EXPECT_FALSE(applySetting(m, "sip.server1", "10.0.0.010", &error));
    EXPECT_EQ(error, QStringLiteral("sip.server1: 10.0.0.010: the group 010 has a leading zero; "
                                    "write 10 (a leading zero is never read as octal), or empty"));
}

TEST_F(SettingNamesTest, CurrentValuesShowSecretsOnlyWhenAsked) {
    TF_zorv_config_main& m = main();
    // The grid's cells are addressed by column, then row. The port names go into column 0 at rows
    // 1 and 2, and they must be there before phone.0/1 can be set.
    m.SG_VoIP_Phone_number.setRowCount(3);
    m.SG_VoIP_Phone_number.setCell(0, 1, "0/0");
    m.SG_VoIP_Phone_number.setCell(0, 2, "0/1");
    QString error;
    ASSERT_TRUE(applySetting(m, "phone.0/1", "2002", &error)) << error.toStdString();
    ASSERT_TRUE(applySetting(m, "sip.password", "wonder", &error));
    ASSERT_TRUE(applySetting(m, "h323.gatekeeper1", "10.0.0.9", &error));
    // Reads all settings anew at each call. The text in brackets tells a setting that is not
    // listed from one that is listed with an empty value.
    auto valueOf = [&](bool show, const QByteArray& name) {
        for (const auto& [n, v] : currentSettings(m, show)) {
            if (n == name) {
                return v;
            }
        }
        return QByteArray("(missing)");
    };
    EXPECT_EQ(valueOf(false, "phone.0/1"), QByteArray("2002"));
    EXPECT_EQ(valueOf(false, "phone.0/0"), QByteArray());
    EXPECT_EQ(valueOf(false, "sip.password"), QByteArray("<secret>"));
    EXPECT_EQ(valueOf(true, "sip.password"), QByteArray("wonder"));
    EXPECT_EQ(valueOf(false, "h323.gatekeeper1"), QByteArray("10.0.0.9"));
    // An address field without an address reads as an empty value, not as the field's blank form.
    EXPECT_EQ(valueOf(false, "wan.ip"), QByteArray());
    // Each named setting must be listed even when it is empty, and both sources must agree on
    // which are secret. The phone numbers are left out because their names depend on the ports in
    // the grid.
    for (const SettingInfo& s : settingNames()) {
        EXPECT_EQ(isSecretSetting(s.name), s.secret);
        if (!s.name.startsWith("phone.")) {
            EXPECT_NE(valueOf(false, s.name), QByteArray("(missing)")) << s.name.constData();
        }
    }
}
