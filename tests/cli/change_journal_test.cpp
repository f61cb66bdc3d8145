#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cli/change_journal.h"
#include "cli/waves.h"

namespace {

ChangeHeader headerFor(const QString& endpoint) {
    ChangeHeader h;
    h.target = QStringLiteral("shop-1");
    h.endpoint = endpoint;
    h.login = "admin";
    h.command = QStringLiteral("set");
    h.backup = QStringLiteral("/backups/shop-1.cfg");
    h.sentHash = scriptHash("h323-id new\n");
    h.backupHash = scriptHash("h323-id old\n");
    h.restart = true;
    h.confirmSeconds = 30;
    h.healthy = {QStringLiteral("Link +: up")};
    h.soakSeconds = 5;
    h.begun = QDateTime::currentDateTimeUtc();
    return h;
}

QList<ChangeRecordState> recordsIn(const QTemporaryDir& dir) {
    QStringList unreadable;
    const QList<ChangeRecordState> records = readJournal(dir.path(), &unreadable);
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(' ').toStdString();
    return records;
}

}  // namespace

// Each stage is on the disk when begin() or end() returns, and reads back as written; the
// record is held while its run lives and goes when the change is finished.
TEST(ChangeJournal, ARecordKeepsItsStagesAndItsLockUntilTheChangeIsFinished) {
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<ChangeRecord> record = ChangeRecord::create(
        dir.path(), headerFor("tcp:192.0.2.1:514"), ChangeStage::Save, false, &error);
    ASSERT_TRUE(record) << error.toStdString();
    EXPECT_TRUE(recordsIn(dir).first().hasBegun(ChangeStage::Save));
    record->end(ChangeStage::Save, QStringLiteral("done"));
    // How a stage ended is on the disk with the next stage's start.
    ASSERT_TRUE(record->begin(ChangeStage::ReadBack, &error)) << error.toStdString();

    QList<ChangeRecordState> records = recordsIn(dir);
    ASSERT_EQ(records.size(), 1);
    const ChangeRecordState& state = records.first();
    EXPECT_TRUE(state.locked);
    EXPECT_EQ(state.header.target, QStringLiteral("shop-1"));
    EXPECT_EQ(state.header.sentHash, scriptHash("h323-id new\n"));
    EXPECT_EQ(state.header.healthy, QStringList{QStringLiteral("Link +: up")});
    EXPECT_EQ(state.header.soakSeconds, 5);
    EXPECT_TRUE(state.endedDone(ChangeStage::Save));
    EXPECT_TRUE(state.hasBegun(ChangeStage::ReadBack));
    EXPECT_FALSE(state.ended.contains(ChangeStage::ReadBack));
    EXPECT_FALSE(state.hasBegun(ChangeStage::Restart));
    EXPECT_EQ(state.reached(), QStringLiteral("in read-back"));
    // The secrets of the script never stand in the record, only its hash.
    QFile file(state.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("h323-id new"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // A run killed in the middle of a write leaves a line without its end: it never counts.
    QFile torn(state.path);
    ASSERT_TRUE(torn.open(QIODevice::Append));
    torn.write("{\"stage\":\"restart\",\"state\":\"beg");
    torn.close();
    EXPECT_FALSE(recordsIn(dir).first().hasBegun(ChangeStage::Restart));

    const QString path = record->path();
    record->finish();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(recordsIn(dir).isEmpty());
}

// One record a gateway, however it is named; a live run's record is never taken over, an
// abandoned one only when asked to.
TEST(ChangeJournal, AGatewayHasOneRecordThatOnlyAFinishedRunGivesUp) {
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<ChangeRecord> first = ChangeRecord::create(
        dir.path(), headerFor("tcp:GW.example:514"), ChangeStage::Save, false, &error);
    ASSERT_TRUE(first) << error.toStdString();

    EXPECT_FALSE(ChangeRecord::create(dir.path(), headerFor("tcp:gw.example:514"),
                                      ChangeStage::Save, true, &error));
    EXPECT_TRUE(error.contains(QLatin1String("another zorv-cli is changing")))
        << error.toStdString();
    EXPECT_FALSE(ChangeRecord::adopt(recordsIn(dir).first(), &error));
    // Another port is another gateway.
    std::unique_ptr<ChangeRecord> otherPort = ChangeRecord::create(
        dir.path(), headerFor("tcp:gw.example:515"), ChangeStage::Save, false, &error);
    ASSERT_TRUE(otherPort) << error.toStdString();
    otherPort->finish();

    // The run ends without finishing its change: the record stays, held by nobody.
    first.reset();
    QList<ChangeRecordState> records = recordsIn(dir);
    ASSERT_EQ(records.size(), 1);
    EXPECT_FALSE(records.first().locked);
    EXPECT_FALSE(ChangeRecord::create(dir.path(), headerFor("tcp:gw.example:514"),
                                      ChangeStage::Save, false, &error));
    EXPECT_TRUE(error.contains(QLatin1String("zorv-cli recover"))) << error.toStdString();

    std::unique_ptr<ChangeRecord> adopted = ChangeRecord::adopt(records.first(), &error);
    ASSERT_TRUE(adopted) << error.toStdString();
    EXPECT_TRUE(adopted->hasBegun(ChangeStage::Save) ==
                records.first().hasBegun(ChangeStage::Save));
    EXPECT_TRUE(recordsIn(dir).first().locked);
    adopted.reset();

    std::unique_ptr<ChangeRecord> replaced = ChangeRecord::create(
        dir.path(), headerFor("tcp:gw.example:514"), ChangeStage::Save, true, &error);
    ASSERT_TRUE(replaced) << error.toStdString();
    EXPECT_EQ(recordsIn(dir).first().begun, QList<ChangeStage>{ChangeStage::Save});
}

TEST(ChangeJournal, ARecordThatIsNoRecordIsNamedAndLeftAlone) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("0123456789abcdef.record"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a record\n");
    junk.close();
    QStringList unreadable;
    EXPECT_TRUE(readJournal(dir.path(), &unreadable).isEmpty());
    EXPECT_EQ(unreadable, QStringList{junk.fileName()});
    EXPECT_TRUE(QFile::exists(junk.fileName()));
}

TEST(RolloutWaves, MarksReachIntoTheTargetsInTheirOrder) {
    const struct {
        const char* waves;
        int targets;
        QList<int> sizes;
    } cases[] = {
        {"1,10%,50%,100%", 20, {1, 1, 8, 10}},
        {"1,10%,50%,100%", 200, {1, 19, 80, 100}},
        // 10% of 5 rounds up to the one target the first wave took already: no empty wave.
        {"1,10%,50%,100%", 5, {1, 2, 2}},
        // Beyond the last mark the rest is a wave of its own.
        {"2,5", 12, {2, 3, 7}},
        {"50%", 3, {2, 1}},
        // A mark past the end reaches the end.
        {"10,100", 4, {4}},
        {"100%", 1, {1}},
    };
    for (const auto& c : cases) {
        QList<Share> marks;
        QString error;
        ASSERT_TRUE(parseWaves(QString::fromLatin1(c.waves), &marks, &error)) << c.waves;
        EXPECT_EQ(planWaves(marks, c.targets), c.sizes) << c.waves << " of " << c.targets;
    }
}

TEST(RolloutWaves, WavesAndTheFailLimitAreReadStrictly) {
    for (const char* bad : {"", "0", "1,,2", "101%", "-1", "+2", "1.5", "1%%", "ten", " 1 2"}) {
        QList<Share> marks;
        QString error;
        EXPECT_FALSE(parseWaves(QString::fromLatin1(bad), &marks, &error)) << bad;
        EXPECT_TRUE(error.startsWith(QLatin1String("--waves"))) << error.toStdString();
    }
    for (const char* bad : {"", "-1", "101%", "x", "1,2"}) {
        Share limit;
        QString error;
        EXPECT_FALSE(parseMaxFail(QString::fromLatin1(bad), &limit, &error)) << bad;
    }
    const struct {
        const char* limit;
        int failures;
        int targets;
        bool exceeds;
    } cases[] = {
        {"0", 0, 10, false},  {"0", 1, 10, true},    {"2", 2, 10, false},
        {"2", 3, 10, true},   {"10%", 1, 10, false}, {"10%", 2, 10, true},
        {"0%", 1, 200, true}, {"100%", 7, 7, false}, {"25%", 1, 3, true},
    };
    for (const auto& c : cases) {
        Share limit;
        QString error;
        ASSERT_TRUE(parseMaxFail(QString::fromLatin1(c.limit), &limit, &error)) << c.limit;
        EXPECT_EQ(exceedsFailLimit(limit, c.failures, c.targets), c.exceeds)
            << c.limit << ": " << c.failures << " of " << c.targets;
    }
}
