#include <QFile>

#include "app/setting_titles.h"
#include "configuration/script_file.h"
#include "gateway/script_writer.h"
#include "tests/support/chosen_file.h"
#include "tests/support/gateway_fixture.h"
#include "tools/gateway-sim/script_parser.h"

using gwsim::GatewayConfig;

namespace {

const QByteArray kHeader = "# model ZV-200\n# version 2.36.12\n# read 2027-01-01T10:00:00Z\n";

// A configuration script file of the sample gateway with another H323 ID, opened with no
// gateway connected.
class FileModeTest : public GatewayTest {
protected:
    void SetUp() override {
        startGateway(GatewayConfig::sample());
        GatewayConfig inFile = GatewayConfig::sample();
        inFile.h323Id = "file-gw";
        path = dir.filePath("branch.cfg");
        write(kHeader + joinScriptLines(gwsim::printScript(inFile)));
        session().byteTap = [this](bool outgoing, const QByteArray& bytes) {
            if (outgoing) {
                sent += bytes;
            }
        };
    }

    void write(const QByteArray& contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    QByteArray contents() {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QString path;
    QByteArray sent;
};

}  // namespace

// Opened with no link, the file fills the pages; edited, its save checks run, and Save writes
// the file whole (its header kept, its owner's only) and sends nothing. Connect then reads the
// gateway and offers the file's settings that differ from it; the ticked ones go to the
// gateway with the next Save.
TEST_F(FileModeTest, AFileIsEditedAndSavedWithNoLinkThenConnectOffersItsDifferences) {
    ChosenFile chosen(path);
    main().shortcut(TF_zorv_config_main::kOpenShortcut);
    EXPECT_EQ(main().openFile(), path);
    EXPECT_FALSE(main().P_main.visible());
    EXPECT_FALSE(session().linkOpen());
    EXPECT_TRUE(main().BB_Save.enabled());
    EXPECT_TRUE(main().L_Last_Read.visible());
    EXPECT_TRUE(main().L_Last_Read.caption().contains(path.toLocal8Bit()));
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("file-gw"));
    EXPECT_EQ(main().L_model.caption(), QByteArray("ZV-200"));
    EXPECT_FALSE(main().hasUnsavedEdits());

    // A save check refuses as it does for a gateway, and the file stays as it was.
    const QByteArray opened = contents();
    main().RG_Protocol.click(1);
    boxes.shown.clear();
    main().BB_Save.click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, main().Msg_Setup_VoIP);
    EXPECT_EQ(contents(), opened);
    main().shortcut(TF_zorv_config_main::kUndoShortcut);
    EXPECT_EQ(main().RG_Protocol.itemIndex(), 0);

    main().ED_NUM.setText("099");
    rowChoices.asked.clear();
    boxes.shown.clear();
    main().BB_Save.click();
    ASSERT_EQ(rowChoices.asked.size(), 1);
    const RowChoice& review = rowChoices.asked[0];
    EXPECT_EQ(review.text, QByteArray(main().Msg_Review_File).replace("%1", path.toLocal8Bit()));
    EXPECT_EQ(review.headings[1], main().Msg_In_File);
    EXPECT_EQ(
        review.rows,
        (QList<QList<QByteArray>>{{shownSettingName(main(), "voip.area_number"), "031", "099"}}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text,
              QByteArray(main().Msg_Exported).replace("%1", path.toLocal8Bit()));
    const QByteArray saved = contents();
    EXPECT_TRUE(saved.startsWith(kHeader)) << saved.left(120).constData();
    EXPECT_TRUE(saved.endsWith(joinScriptLines(configurationScript(main()))));
    EXPECT_TRUE(saved.contains("099%01%99"));
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(main().hasUnsavedEdits());
    EXPECT_TRUE(sent.isEmpty());

    rowChoices.asked.clear();
    connectAndRead(false);
    ASSERT_TRUE(waitUntil([&] { return !rowChoices.asked.isEmpty(); }));
    const RowChoice& differences = rowChoices.asked[0];
    EXPECT_EQ(differences.headings,
              (QList<QByteArray>{main().Msg_Setting, main().Msg_On_Gateway, main().Msg_In_File}));
    EXPECT_EQ(differences.rows, (QList<QList<QByteArray>>{
                                    {shownSettingName(main(), "h323.id"), "zorv-gw", "file-gw"},
                                    {shownSettingName(main(), "voip.area_number"), "031", "099"}}));
    EXPECT_TRUE(main().openFile().isEmpty());
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("file-gw"));
    EXPECT_TRUE(main().hasUnsavedEdits());
    boxes.shown.clear();
    main().BB_Save.click();
    ASSERT_TRUE(waitUntil([&] {
        return !boxes.shown.isEmpty() &&
               boxes.shown.last().text.startsWith(main().Msg_Save_Complete);
    }));
    EXPECT_EQ(gateway->config().h323Id, QByteArray("file-gw"));
    EXPECT_EQ(gateway->config().areaNumber, QByteArray("099"));
}

// A file the pages cannot take whole changes nothing and names its line; no file opens over a
// connected gateway.
TEST_F(FileModeTest, AFileThatCannotBeTakenOrAConnectedGatewayOpensNothing) {
    main().show();
    write(kHeader + "gateway\nh323-id x\nno-such-command 1\n");
    main().openScriptFile(path);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(main().Msg_Import_Refused));
    EXPECT_TRUE(boxes.shown[0].text.contains("6: no-such-command 1"))
        << boxes.shown[0].text.constData();
    EXPECT_TRUE(main().openFile().isEmpty());
    EXPECT_TRUE(main().P_main.visible());
    EXPECT_TRUE(main().ED_H323_ID.text().isEmpty());

    connectAndRead(false);
    boxes.shown.clear();
    write(kHeader + joinScriptLines(gwsim::printScript(GatewayConfig::sample())));
    main().openScriptFile(path);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, main().Msg_Disconnect_First);
    EXPECT_TRUE(main().openFile().isEmpty());
}
