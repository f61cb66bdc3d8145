#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/setting_titles.h"
#include "configuration/backup_folder.h"
#include "configuration/script_file.h"
#include "gateway/script_writer.h"
#include "tests/support/chosen_file.h"
#include "tests/support/gateway_fixture.h"

using gwsim::GatewayConfig;

namespace {

// A save after a read of the sample gateway, with the review before it answered by the test.
class SaveReviewTest : public GatewayTest {
protected:
    void SetUp() override {
        QDir(backupFolder()).removeRecursively();
        startGateway(GatewayConfig::sample());
        connectAndRead(false);
        read = configurationScript(main());
        session().byteTap = [this](bool outgoing, const QByteArray& bytes) {
            if (outgoing) {
                sent += bytes;
            }
        };
    }

    // Save pressed; true once the gateway has confirmed it.
    bool save() {
        boxes.shown.clear();
        main().BB_Save.click();
        return waitUntil([&] {
            return !boxes.shown.isEmpty() &&
                   boxes.shown.last().text.startsWith(main().Msg_Save_Complete);
        });
    }

    // Unticks the rows of the settings named.
    FakeRowChoices::Answer dropping(const QList<QByteArray>& settings) {
        QList<QByteArray> shown;
        for (const QByteArray& setting : settings) {
            shown << shownSettingName(main(), setting);
        }
        return [shown](const RowChoice& choice, QList<bool>* ticked) {
            for (int i = 0; i < choice.rows.size(); ++i) {
                (*ticked)[i] = !shown.contains(choice.rows[i][0]);
            }
            return RowAnswer::Taken;
        };
    }

    QStringList backups() const {
        return QDir(backupFolder()).entryList({QStringLiteral("*.cfg")}, QDir::Files);
    }

    QList<QByteArray> read;
    QByteArray sent;
};

struct ReviewCase {
    const char* name;
    QList<QByteArray> dropped;
    QByteArray h323Id, areaNumber, gkPassword;  // what the gateway holds after the save
};

class DroppedTickTest : public SaveReviewTest, public ::testing::WithParamInterface<ReviewCase> {};

}  // namespace

// The review lists every change, old and new, a password masked on both sides but said to
// have changed, with the note that a restart applies them and where the backup goes. The
// ticked changes go out; a dropped one goes back to the value read, in the window and at the
// gateway.
TEST_P(DroppedTickTest, OnlyTheTickedChangesAreWritten) {
    const ReviewCase& c = GetParam();
    main().ED_H323_ID.setText("office-gw");
    main().ED_NUM.setText("02");
    main().ED_GK_password.setText("NewGkSecret");
    rowChoices.answers = {dropping(c.dropped)};
    ASSERT_TRUE(save());

    ASSERT_EQ(rowChoices.asked.size(), 1);
    const RowChoice& review = rowChoices.asked[0];
    EXPECT_EQ(review.caption, main().Msg_Review_Title);
    EXPECT_EQ(review.headings,
              (QList<QByteArray>{main().Msg_Setting, main().Msg_As_Read, main().Msg_New_Value}));
    EXPECT_EQ(review.rows, (QList<QList<QByteArray>>{
                               {shownSettingName(main(), "h323.id"), "zorv-gw", "office-gw"},
                               {shownSettingName(main(), "h323.password"), "********",
                                "******** " + main().Msg_Secret_Changed},
                               {shownSettingName(main(), "voip.area_number"), "031", "02"},
                           }));
    EXPECT_TRUE(
        review.text.startsWith(main().Msg_Review_Changes + "\n" + main().Msg_Review_Restart));
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(review.text.contains(backups()[0].toLocal8Bit())) << review.text.constData();
    EXPECT_EQ(review.other, main().Msg_Open_Backup);

    const GatewayConfig& kept = gateway->config();
    EXPECT_EQ(kept.h323Id, c.h323Id);
    EXPECT_EQ(kept.areaNumber, c.areaNumber);
    EXPECT_EQ(kept.gkPassword, c.gkPassword);
    EXPECT_EQ(main().ED_H323_ID.text(), c.h323Id);
    EXPECT_EQ(main().ED_NUM.text(), c.areaNumber);
    EXPECT_FALSE(main().hasUnsavedEdits());
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, DroppedTickTest,
    ::testing::Values(
        ReviewCase{"all_ticked", {}, "office-gw", "02", "NewGkSecret"},
        ReviewCase{"area_number_dropped", {"voip.area_number"}, "office-gw", "031", "NewGkSecret"},
        ReviewCase{
            "password_and_id_dropped", {"h323.id", "h323.password"}, "zorv-gw", "02", "gkpass"}),
    [](const ::testing::TestParamInfo<ReviewCase>& info) { return std::string(info.param.name); });

// Cancelling the review sends nothing and keeps the edits; so does a dropped tick that the
// kept changes cannot do without, with a warning naming them.
TEST_F(SaveReviewTest, ACancelledReviewOrAChangeThatCannotStaySendsNothing) {
    main().ED_H323_ID.setText("office-gw");
    rowChoices.answers = {[](const RowChoice&, QList<bool>*) { return RowAnswer::Cancelled; }};
    main().BB_Save.click();
    pumpFor(50);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("office-gw"));
    EXPECT_TRUE(backups().isEmpty());

    // PPPoE for the PC needs PPPoE on the WAN side: putting the WAN back takes it away.
    main().RG_Network_type.click(0);
    main().RB_PPPoE.click();
    rowChoices.answers = {dropping({"wan.type"})};
    boxes.shown.clear();
    main().BB_Save.click();
    pumpFor(50);
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(main().Msg_Review_Not_Kept));
    EXPECT_TRUE(boxes.shown[0].text.contains(shownSettingName(main(), "pc.mode")));
    EXPECT_EQ(main().RG_Network_type.itemIndex(), 2);
}

// Before the first byte of a save goes out, the configuration as read is in the backup
// folder: the window's header, every line of the script read with its secrets, readable by
// its owner only, in a folder of his own.
TEST_F(SaveReviewTest, TheBackupIsWrittenBeforeTheScriptGoesOut) {
    QByteArray backupWhenSending;
    QFile::Permissions filePermissions, folderPermissions;
    bool firstByteSent = false;
    session().byteTap = [&](bool outgoing, const QByteArray&) {
        if (!outgoing || firstByteSent) {
            return;
        }
        firstByteSent = true;
        if (backups().isEmpty()) {
            return;
        }
        QFile file(QDir(backupFolder()).filePath(backups()[0]));
        filePermissions = file.permissions();
        folderPermissions = QFileInfo(backupFolder()).permissions();
        file.open(QIODevice::ReadOnly);
        backupWhenSending = file.readAll();
    };
    main().ED_H323_ID.setText("office-gw");
    ASSERT_TRUE(save());
    ASSERT_FALSE(backupWhenSending.isEmpty()) << "no backup before the save went out";
    EXPECT_TRUE(backupWhenSending.startsWith("# model ZV-200\n# version "));
    EXPECT_TRUE(backupWhenSending.endsWith(joinScriptLines(read)));
    EXPECT_TRUE(backupWhenSending.contains("security password gkpass hash"));
    EXPECT_EQ(filePermissions,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(folderPermissions & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    const QString expectedName = QStringLiteral("tcp_127.0.0.1_%1-").arg(gateway->tcpPort());
    EXPECT_TRUE(backups()[0].startsWith(expectedName)) << backups()[0].toStdString();

    // The next save keeps what the gateway holds after this one.
    const QList<QByteArray> saved = configurationScript(main());
    main().ED_NUM.setText("02");
    ASSERT_TRUE(save());
    ASSERT_EQ(backups().size(), 2);
    QFile second(QDir(backupFolder()).filePath(backups()[1]));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.readAll().endsWith(joinScriptLines(saved)));
}

// When the backup cannot be written nothing is sent, and the box says why.
TEST_F(SaveReviewTest, NoBackupNoSave) {
    const QString folder = backupFolder();
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    main().ED_H323_ID.setText("office-gw");
    boxes.shown.clear();
    main().BB_Save.click();
    pumpFor(50);
    QFile::remove(folder);
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(
        QByteArray(main().Msg_Backup_Failed).left(main().Msg_Backup_Failed.indexOf("%1"))));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(gateway->config().h323Id, QByteArray("zorv-gw"));
}

// With nothing changed the review says so and Save writes the settings read once more.
TEST_F(SaveReviewTest, NothingChangedIsSaidAndSavedAgain) {
    ASSERT_TRUE(save());
    ASSERT_EQ(rowChoices.asked.size(), 1);
    EXPECT_TRUE(rowChoices.asked[0].rows.isEmpty());
    EXPECT_TRUE(rowChoices.asked[0].text.startsWith(main().Msg_Review_Same + "\n"));
    EXPECT_FALSE(rowChoices.asked[0].text.contains(main().Msg_Review_Restart));
    EXPECT_TRUE(sent.contains(joinScriptLines(read).replace('\n', '\r')));
}

// From the review a backup opens as Import does: its settings come into the window, and the
// review shows them as the changes to write.
TEST_F(SaveReviewTest, TheReviewOpensABackupToRestoreFrom) {
    main().ED_H323_ID.setText("office-gw");
    ASSERT_TRUE(save());
    ASSERT_EQ(gateway->config().h323Id, QByteArray("office-gw"));
    const QString backup = QDir(backupFolder()).filePath(backups()[0]);
    ChosenFile chosen(backup);
    rowChoices.asked.clear();
    rowChoices.answers = {[](const RowChoice&, QList<bool>*) { return RowAnswer::Other; }};
    ASSERT_TRUE(save());
    ASSERT_EQ(rowChoices.asked.size(), 3);  // the review, the backup's table, the review again
    EXPECT_EQ(rowChoices.asked[1].caption, main().Msg_Import_Title);
    EXPECT_EQ(
        rowChoices.asked[2].rows,
        (QList<QList<QByteArray>>{{shownSettingName(main(), "h323.id"), "office-gw", "zorv-gw"}}));
    EXPECT_EQ(gateway->config().h323Id, QByteArray("zorv-gw"));
}
