#include <QDir>
#include <QFile>

#include "configuration/backup_file.h"
#include "configuration/script_file.h"
#include "configuration/sealed_secrets.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "tests/support/chosen_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gateway_fixture.h"
#include "toolkit/row_choice.h"
#include "tools/gateway-sim/script_parser.h"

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

        EXPECT_TRUE(readConfigurationScript(main(), script.join('\n')).isEmpty());
        EXPECT_EQ(configurationScript(main()).join('\n').toStdString(),
                  fromGateway.join('\n').toStdString());
    }
}

// Export writes what the window holds as a script file only its owner can read; Import reads
// such a file back, says what changed with the secrets masked, and sends nothing.
TEST_F(GatewayTest, ExportedSettingsImportBackAndNothingIsSent) {
    startGateway(GatewayConfig::sample());
    connectAndRead(false);
    const QString path = dir.filePath("gateway.cfg");
    ChosenFile chosen(path);
    main().shortcut(TF_zorv_config_main::kExportShortcut);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(path.toLocal8Bit())) << boxes.shown[0].text.data();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("# model ZV-200\n# version "));
    EXPECT_TRUE(text.endsWith(joinScriptLines(configurationScript(main()))));

    QByteArray sent;
    session().byteTap = [&](bool outgoing, const QByteArray& bytes) {
        if (outgoing) {
            sent += bytes;
        }
    };
    main().ED_H323_ID.setText("changed-id");
    main().ED_GK_password.setText("TypedSecret");
    boxes.shown.clear();
    main().shortcut(TF_zorv_config_main::kImportShortcut);
    // The window says that what it took is not on the gateway yet.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray(main().Msg_Imported_Not_Saved).replace("%1", "2"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Information);
    ASSERT_EQ(rowChoices.asked.size(), 1);
    const RowChoice& choice = rowChoices.asked[0];
    EXPECT_EQ(choice.text, main().Msg_Import_Changes);
    ASSERT_EQ(choice.rows.size(), 2);
    EXPECT_EQ(choice.rows[0].mid(1),
              (QList<QByteArray>{"changed-id", GatewayConfig::sample().h323Id}));
    EXPECT_EQ(choice.rows[1].mid(1), (QList<QByteArray>{"********", "********"}));
    EXPECT_EQ(main().ED_H323_ID.text(), GatewayConfig::sample().h323Id);
    EXPECT_EQ(main().ED_GK_password.text(), GatewayConfig::sample().gkPassword);
    EXPECT_TRUE(sent.isEmpty());

    // A file with a line no setting takes changes nothing.
    QFile bad(dir.filePath("bad.cfg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("# a note\ninterface ether0.0\nip address dhcp\nfrobnicate now\n!\n");
    bad.close();
    ChosenFile badChoice(bad.fileName());
    main().ED_H323_ID.setText("kept-id");
    boxes.shown.clear();
    main().shortcut(TF_zorv_config_main::kImportShortcut);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(main().Msg_Import_Refused));
    EXPECT_TRUE(boxes.shown[0].text.contains("4: frobnicate now"));
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("kept-id"));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(WindowTest, ExportAndImportWaitForAReadOfThisConnection) {
    ChosenFile chosen(QStringLiteral("/nonexistent/never-written.cfg"));
    for (int shortcut :
         {TF_zorv_config_main::kExportShortcut, TF_zorv_config_main::kImportShortcut}) {
        boxes.shown.clear();
        main().shortcut(shortcut);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, main().Msg_Read_First);
    }
}

// A printed script masks its passwords: imported, a mask keeps the password the window has
// and says so, never becoming the password itself.
TEST_F(GatewayTest, ImportKeepsThePasswordAMaskStandsFor) {
    GatewayConfig config = GatewayConfig::sample();
    config.gkPassword = "gk-secret-4";
    startGateway(config);
    connectAndRead(false);
    QByteArray masked = joinScriptLines(maskSecretLines(configurationScript(main())));
    ASSERT_TRUE(masked.contains("security password <secret> hash"));
    masked.replace("h323-id " + config.h323Id, "h323-id masked-id");
    ASSERT_TRUE(writeFile(dir.filePath("masked.cfg"), masked));
    ChosenFile chosen(dir.filePath("masked.cfg"));
    // The password is named in the window's own words (its group and its label), whatever
    // the language.
    main().GB_Gatekeeper.setCaption(" Gatekeeper-X ");
    main().L_H323_Password.setCaption("Secret-Y");
    boxes.shown.clear();
    main().shortcut(TF_zorv_config_main::kImportShortcut);
    ASSERT_EQ(boxes.shown.size(), 2);  // the mask kept, then the ID taken and not saved yet
    // The mask changes nothing, so the only row offered is the ID.
    ASSERT_EQ(rowChoices.asked.size(), 1);
    ASSERT_EQ(rowChoices.asked[0].rows.size(), 1);
    EXPECT_EQ(rowChoices.asked[0].rows[0][2], QByteArray("masked-id"));
    const qsizetype line = masked.split('\n').indexOf("security password <secret> hash") + 1;
    EXPECT_TRUE(boxes.shown[0].text.contains(
        "\rLine " + QByteArray::number(line) +
        " gives <secret>, a mask, for the Gatekeeper-X Secret-Y: the window keeps the one it has."))
        << boxes.shown[0].text.constData();
    EXPECT_EQ(main().ED_GK_password.text(), config.gkPassword);
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("masked-id"));
}

// Whatever a file holds, Import answers at once with a box that fits: past the size of the
// largest configuration or with bytes no typing gives, in one line; a long list of lines no
// setting takes, cut short. The settings stay as they were.
TEST_F(GatewayTest, ImportRefusesHostileFilesAtOnceInABoxThatFits) {
    startGateway(GatewayConfig::sample());
    connectAndRead(false);
    QByteArray unplaced;
    for (int i = 0; i < 600; ++i) {
        unplaced += "frobnicate " + QByteArray::number(i) + " " + QByteArray(300, 'x') + "\n";
    }
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } files[] = {
        {"more lines than a configuration has", QByteArray(kScriptLineLimit + 1, '\n'),
         "no configuration is that long"},
        {"binary bytes", QByteArray("h323-id \x1b]0;owned\x07\n"), "hostile.cfg:1: not text"},
        {"six hundred lines no setting takes", unplaced, "... and 590 more lines."},
    };
    const QList<QByteArray> before = configurationScript(main());
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(writeFile(dir.filePath("hostile.cfg"), f.bytes));
        ChosenFile chosen(dir.filePath("hostile.cfg"));
        boxes.shown.clear();
        main().shortcut(TF_zorv_config_main::kImportShortcut);
        ASSERT_EQ(boxes.shown.size(), 1);
        const QByteArray& text = boxes.shown[0].text;
        EXPECT_TRUE(text.contains(f.says)) << text.left(300).constData();
        EXPECT_LE(text.count('\r'), 12);
        EXPECT_LT(text.size(), 2000);
        EXPECT_EQ(configurationScript(main()), before);
    }
}

// Export is an output like any other: it never writes through a link planted at its path.
TEST_F(GatewayTest, ExportRefusesALinkAtItsPath) {
    startGateway(GatewayConfig::sample());
    connectAndRead(false);
    ASSERT_TRUE(writeFile(dir.filePath("elsewhere.txt"), "keep me\n"));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere.txt"), dir.filePath("link.cfg")));
    ChosenFile chosen(dir.filePath("link.cfg"));
    boxes.shown.clear();
    main().shortcut(TF_zorv_config_main::kExportShortcut);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_TRUE(boxes.shown[0].text.contains("is a symbolic link"));
    QFile kept(dir.filePath("elsewhere.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me\n"));
}

namespace {

// Answers each file question with the next path of a list (empty: cancelled).
class ChosenFiles : public FileDialogService {
public:
    explicit ChosenFiles(QStringList paths) : m_paths(std::move(paths)) {
        setFileDialogService(this);
    }
    ~ChosenFiles() override { setFileDialogService(nullptr); }
    QString choose(FileDialogMode, const QByteArray& caption, const QString&) override {
        captions << caption;
        return m_paths.isEmpty() ? QString() : m_paths.takeFirst();
    }
    QList<QByteArray> captions;

private:
    QStringList m_paths;
};

}  // namespace

// A backup whose passwords are sealed restores the window's only with an identity that
// opens them; without one nothing changes and the window says which lines stay sealed.
TEST_F(GatewayTest, ImportOpensSealedPasswordsWithTheIdentityOnly) {
    // This test's own check key; the variables as they were afterwards.
    struct Environment {
        QByteArray state = qgetenv("XDG_STATE_HOME");
        bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        QByteArray identity = qgetenv("ZORV_IDENTITY");
        bool hadIdentity = qEnvironmentVariableIsSet("ZORV_IDENTITY");
        ~Environment() {
            hadState ? qputenv("XDG_STATE_HOME", state) : qunsetenv("XDG_STATE_HOME");
            hadIdentity ? qputenv("ZORV_IDENTITY", identity) : qunsetenv("ZORV_IDENTITY");
        }
    } kept;
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath("state")));
    qunsetenv("ZORV_IDENTITY");
    GatewayConfig config = GatewayConfig::sample();
    config.gkPassword = "gk-secret-4";
    startGateway(config);
    connectAndRead(false);
    const Identity alice = Identity::generate();
    ASSERT_TRUE(writeFile(dir.filePath("alice.key"), identityFileText(alice)));
    QFile::setPermissions(dir.filePath("alice.key"), QFile::ReadOwner | QFile::WriteOwner);
    const QString folder = dir.filePath("backups");
    QDir().mkpath(folder);
    ASSERT_TRUE(writeFile(folder + "/.zorv-recipients", recipientText(alice.publicKey()) + "\n"));
    Lines script = configurationScript(main());
    script.replace(script.indexOf("security password gk-secret-4 hash"),
                   "security password gk-secret-5 hash");
    BackupOutcome written;
    QString error;
    ASSERT_TRUE(writeBackupFile(folder, "gw.cfg", "# model ZV-200\n", script, SealingKeys(),
                                &written, &error))
        << error.toStdString();
    ASSERT_FALSE(readAll(written.path).contains("gk-secret-5"));

    {
        ChosenFiles answers({written.path, QString()});
        boxes.shown.clear();
        main().shortcut(TF_zorv_config_main::kImportShortcut);
        ASSERT_EQ(answers.captions.size(), 2);
        EXPECT_EQ(answers.captions[1], main().Msg_Import_Identity);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.startsWith(main().Msg_Import_Sealed));
        EXPECT_TRUE(boxes.shown[0].text.contains(": security password <secret> hash"))
            << boxes.shown[0].text.constData();
        EXPECT_EQ(main().ED_GK_password.text(), QByteArray("gk-secret-4"));
    }
    ChosenFiles answers({written.path, dir.filePath("alice.key")});
    rowChoices.asked.clear();
    main().shortcut(TF_zorv_config_main::kImportShortcut);
    ASSERT_EQ(rowChoices.asked.size(), 1);
    EXPECT_EQ(main().ED_GK_password.text(), QByteArray("gk-secret-5"));
}
