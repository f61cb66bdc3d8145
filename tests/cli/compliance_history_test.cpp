/*
 * Checks how daily compliance counts are derived from the versions of backup files, in three
 * widening steps. The first test feeds hand-made version lists to the day counter; the second
 * builds a git repository with commits on chosen days and follows it through reading, chart and
 * JSON; the third runs zorv-cli against simulated gateways and reads the counts back from its
 * output and page. In each, a day takes the state left by the last version before it ended, so
 * commit times decide the expected numbers.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "cli/compliance_history.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "gateway/script_writer.h"
#include "settings/settings_pages.h"
#include "tests/cli/cli_support.h"
#include "tests/cli/simulated_fleet.h"
#include "tests/support/file_bytes.h"

namespace {

// The trailing Z makes Qt read the text as UTC, so the seconds are the same whatever time zone the
// machine is set to.
qint64 at(const char* when) {
    return QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate).toSecsSinceEpoch();
}

TEST(DailyCompliance, EachDayCountsEveryGatewayByItsLastVersionBeforeTheDayEnded) {
    // Each inner list is one gateway, oldest version first. A version holds its time, whether the
    // file exists after it, and whether it matches the intended file; a deletion is therefore a
    // version with both flags false.
    const QList<QList<BackupVersion>> gateways = {
        // Matched from the 2nd, drifted on the 4th at noon, matched again late on the 4th.
        {{at("2024-03-02T08:00:00Z"), true, true},
         {at("2024-03-04T12:00:00Z"), true, false},
         {at("2024-03-04T23:59:59Z"), true, true}},
        // Drifted from before the window; its file deleted on the 3rd.
        {{at("2024-01-01T00:00:00Z"), true, false}, {at("2024-03-03T10:00:00Z"), false, false}},
        // No backup ever.
        {},
        // The first backup only at the very start of the 5th.
        {{at("2024-03-05T00:00:00Z"), true, true}},
    };
    // The date is the last day of the window and is itself counted, so five days ending on the 5th
    // start on the 1st.
    const QList<ComplianceDay> days = dailyCompliance(gateways, QDate(2024, 3, 5), 5);
    ASSERT_EQ(days.size(), 5);
    // On the 1st only the second gateway has a version, a drifted one: 0 of 1. On the 2nd the
    // first gateway joins, matched: 1 of 2. The deletion on the 3rd takes the second out of known:
    // 1 of 1. On the 4th the noon drift is hidden by the match at 23:59:59, and the version at
    // midnight belongs to the next day: still 1 of 1. On the 5th it counts: 2 of 2.
    const struct {
        int matched;
        int known;
    } expected[] = {{0, 1}, {1, 2}, {1, 1}, {1, 1}, {2, 2}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(days[i].date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(days[i].date, QDate(2024, 3, 1).addDays(i));
        EXPECT_EQ(days[i].matched, expected[i].matched);
        EXPECT_EQ(days[i].known, expected[i].known);
    }
}

// git as a person uses it, with the commit's day chosen.
void commitOn(const QString& repository, const char* when, const QByteArray& message) {
    // The environment starts empty and replaces the inherited one, so neither the user's git
    // settings nor stray GIT_ variables reach the commit. That is also why the name and email are
    // passed with -c below.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", repository);
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    env.insert("GIT_CONFIG_GLOBAL", "/dev/null");
    env.insert("GIT_COMMITTER_DATE", when);
    // Both dates are set, so the commit carries the chosen time whichever of the two a reader of
    // the history uses.
    env.insert("GIT_AUTHOR_DATE", when);
    for (const QStringList& arguments :
         {QStringList{"add", "-A", "."},
          QStringList{"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m",
                      QString::fromLatin1(message)}}) {
        QProcess git;
        git.setProcessEnvironment(env);
        git.setWorkingDirectory(repository);
        git.start("git", arguments);
        // A fatal assertion leaves only this helper, and needs it to return void; the calling test
        // is marked failed but runs on.
        ASSERT_TRUE(git.waitForFinished(60000));
        ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().constData();
    }
}

// Scripts made here differ only in the H323 ID, so two of them match exactly when their IDs are
// equal.
QByteArray scriptWith(const QByteArray& h323Id) {
    SettingsPages m;
    m.RG_Protocol.setItemIndex(0);
    m.ED_H323_ID.setText(h323Id);
    return "# model ZV-200\n# read 2024-01-01T00:00:00Z\n" +
           joinScriptLines(configurationScript(m));
}

TEST(ComplianceHistory, ARepositoryWithCommitsOnKnownDaysGivesItsDailyCounts) {
    QTemporaryDir dir;
    const QString repo = dir.filePath("history");
    QDir().mkpath(repo);
    QProcess init;
    init.start("git", {"init", "-q", repo});
    ASSERT_TRUE(init.waitForFinished(60000));
    const QByteArray intended1 = scriptWith("gw-1");
    const QByteArray intended2 = scriptWith("gw-2");
    ASSERT_TRUE(writeFile(repo + "/gw1.cfg", intended1));
    ASSERT_TRUE(writeFile(repo + "/gw2.cfg", scriptWith("gw-2-drifted")));
    commitOn(repo, "2024-03-01T09:00:00Z", "first");
    ASSERT_TRUE(writeFile(repo + "/gw2.cfg", intended2));
    commitOn(repo, "2024-03-03T09:00:00Z", "gw2 fixed");
    // Another read time and other blanks between the words still match: only settings count.
    ASSERT_TRUE(writeFile(repo + "/gw1.cfg", QByteArray(intended1)
                                                 .replace("2024-01-01", "2024-03-04")
                                                 .replace("h323-id gw-1", "h323-id   gw-1")));
    ASSERT_TRUE(writeFile(repo + "/gw2.cfg", scriptWith("gw-2-again")));
    commitOn(repo, "2024-03-04T09:00:00Z", "gw2 drifted again");

    const SealingKeys keys;
    // No commit ever holds gw3.cfg, so it is never known and shows only as the gateway without a
    // backup in the chart.
    const QList<HistoryGateway> gateways = {
        {"gw1.cfg", intended1}, {"gw2.cfg", intended2}, {"gw3.cfg", intended2}};
    QList<ComplianceDay> history;
    QString error;
    ASSERT_TRUE(readComplianceHistory(repo, gateways, keys, QDate(2024, 3, 5), 6, &history, &error))
        << error.toStdString();
    ASSERT_EQ(history.size(), 6);
    // The window runs from 29 February, before any commit: 0 of 0. From the 1st gw1 matches and
    // gw2 does not: 1 of 2. The 2nd has no commit and carries that state on. The 3rd repairs gw2:
    // 2 of 2. The 4th breaks it again, and the 5th repeats the 4th.
    const int matched[] = {0, 1, 1, 2, 1, 1};
    const int known[] = {0, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(history[i].date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(history[i].date, QDate(2024, 2, 29).addDays(i));
        EXPECT_EQ(history[i].matched, matched[i]);
        EXPECT_EQ(history[i].known, known[i]);
    }

    const QByteArray svg = complianceChartSvg(history, 3);
    QXmlStreamReader xml(svg);
    int bars = 0;
    QStringList titles;
    // The reader also stops at malformed XML, so the error check after the loop is what proves the
    // whole chart was read.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            bars += xml.name() == QLatin1String("rect") ? 1 : 0;
            if (xml.name() == QLatin1String("title")) {
                titles << xml.readElementText();
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Five days have matched gateways and four of them (the 1st, 2nd, 4th and 5th) drifted ones
    // too: 5 + 4 = 9.
    EXPECT_EQ(bars, 9) << "a bar for each day's matched and drifted gateways, none for nothing";
    EXPECT_TRUE(titles.contains("2024-03-03: 2 of 3 matched, 0 drifted, 1 without a backup"))
        << titles.join(" | ").toStdString();
    const QJsonArray json = complianceJson(history);
    EXPECT_EQ(json[3].toObject(),
              QJsonObject({{"date", "2024-03-03"}, {"matched", 2}, {"known", 2}}));

    EXPECT_FALSE(readComplianceHistory(dir.filePath("none"), gateways, keys, QDate(2024, 3, 5), 6,
                                       &history, &error));
    EXPECT_TRUE(error.contains("not the git repository")) << error.toStdString();
}

TEST(ComplianceHistory, TheDriftPageAndJsonCarryTheLast90Days) {
    QTemporaryDir dir;
    SimulatedFleet fleet(3);
    const QString inventory = dir.filePath("fleet.yml");
    ASSERT_TRUE(fleet.writeInventory(inventory));
    const CliRun got = runCli(
        {"get", "--inventory", inventory, "--out", dir.filePath("history"), "--git"}, dir.path());
    ASSERT_EQ(got.code, 0) << got.err.constData();
    QDir().mkpath(dir.filePath("intended"));
    for (int i = 0; i < 3; ++i) {
        const QString name = SimulatedFleet::name(i) + ".cfg";
        QByteArray text = readAll(dir.filePath("history/" + name));
        // The intended copy is edited, not the gateway, which is enough to make the third gateway
        // differ from its file.
        if (i == 2) {
            text.replace("no service ftpd", "service ftpd");
        }
        ASSERT_TRUE(writeFile(dir.filePath("intended/" + name), text));
    }
    const CliRun drift = runCli(
        {"drift", "--inventory", inventory, "--intended", dir.filePath("intended"), "--history",
         dir.filePath("history"), "--html", dir.filePath("drift.html"), "--format", "json"},
        dir.path());
    // Exit code 2 is the expected answer to a drift found, here the third gateway's; 0 would mean
    // the edit went unnoticed.
    ASSERT_EQ(drift.code, 2) << drift.err.constData();
    const QJsonObject summary = drift.json().last().value("fleet").toObject();
    const QJsonArray days = summary.value("compliance_history").toArray();
    ASSERT_EQ(days.size(), 90);
    const QJsonObject today = days.last().toObject();
    EXPECT_EQ(today.value("date").toString(),
              QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    EXPECT_EQ(today.value("matched").toInt(), 2);
    EXPECT_EQ(today.value("known").toInt(), 3);
    // The backups were committed moments ago, so the oldest day of the window has none to count.
    EXPECT_EQ(days.first().toObject().value("known").toInt(), 0);
    const QByteArray page = readAll(dir.filePath("drift.html"));
    EXPECT_TRUE(page.contains("<h2>Compliance over the last 90 days</h2>"));
    EXPECT_TRUE(page.contains("Gateways that matched their intended file, per day"));
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_FALSE(page.contains("http://") || page.contains("https://"))
        << "nothing on the page is fetched";
}

}  // namespace
