/*
 * Checks the way from a drifted gateway to a fix file that can be merged back. One group of tests
 * compares a base script with edited copies to see which lines a fix holds and when it is
 * incomplete; the next builds results by hand, groups them by equal fix and writes the files. The
 * last runs zorv-cli through the full circle of get, drift, apply and drift again on simulated
 * gateways. Throughout, a changed secret may be reported but its value must not appear.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli/drift_groups.h"
#include "cli/script_merge.h"
#include "configuration/script_file.h"
#include "gateway/script_writer.h"
#include "settings/settings_pages.h"
#include "tests/cli/cli_support.h"
#include "tests/cli/simulated_fleet.h"
#include "tests/support/file_bytes.h"

namespace {

using Lines = QList<QByteArray>;

// A whole script the writer makes: H323 with a gatekeeper password, a fixed WAN address,
// two voice ports with numbers.
Lines baseScript() {
    SettingsPages m;
    m.RG_Network_type.setItemIndex(2);
    m.ED_Static_IP_address.setText("192.168.10.20");
    m.ED_Static_Netmask.setText("255.255.255.0");
    m.RG_Protocol.setItemIndex(0);
    m.ED_H323_ID.setText("gw-7");
    m.ED_GK_password.setText("gk-secret-4");
    m.ED_Gatekeeper_IP.setText("10.0.0.1");
    m.ED_service_http.setText("80");
    m.CK_service_http.setChecked(true);
    StringGrid& g = m.SG_VoIP_Phone_number;
    // Cells are addressed by column, then row. Entries start at row 1, so two ports need a row
    // count of 3.
    g.setRowCount(3);
    g.setCell(0, 1, "0/0");
    g.setCell(2, 1, "2001");
    g.setCell(0, 2, "0/1");
    g.setCell(2, 2, "2002");
    return configurationScript(m);
}

// Replaces whole lines only, in its own copy. When no line equals the one sought, the script comes
// back unchanged and without a complaint.
Lines edited(Lines script, const QByteArray& from, const QByteArray& to) {
    for (QByteArray& line : script) {
        if (line == from) {
            line = to;
        }
    }
    return script;
}

TEST(MergeFix, TheFixNamesOnlyWhatDiffersAndNeverASecret) {
    const Lines base = baseScript();
    // These guard the edits below: if the writer worded one of these lines differently, the edit
    // would do nothing and the case would compare the base with itself.
    ASSERT_TRUE(base.contains("no service ftpd"));
    ASSERT_TRUE(base.contains("security password gk-secret-4 hash"));
    ASSERT_TRUE(base.contains("ip address 192.168.10.20 255.255.255.0"));
    // Intended is the wanted script and fix the exact lines expected from comparing it with the
    // base. Lines inside a block need its header before them and "!" after them to be merged in
    // the right place. A fix is incomplete once it holds the placeholder for a secret, as that
    // line cannot be applied.
    const struct {
        const char* name;
        Lines intended;
        Lines fix;
        bool touchesSecret;
        bool complete;
    } cases[] = {
        {"a line of its own",
         edited(base, "no service ftpd", "service ftpd"),
         {"service ftpd"},
         false,
         true},
        {"a block's line: the block's header and that kind only",
         edited(base, "gkip 10.0.0.1 1719 128", "gkip 10.0.0.9 1719 128"),
         {"gateway", "gkip 10.0.0.9 1719 128", "!"},
         false,
         true},
        {"an interface, whole",
         edited(base, "ip address 192.168.10.20 255.255.255.0",
                "ip address 192.168.10.21 255.255.255.0"),
         {"interface ether0.0", "ip address 192.168.10.21 255.255.255.0", "!"},
         false,
         true},
        {"a secret beside another change: named, never written",
         edited(edited(base, "security password gk-secret-4 hash", "security password gk-new hash"),
                "h323-id gw-7", "h323-id gw-8"),
         {"gateway", "h323-id gw-8", "security password <secret, changed> hash", "!"},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MergeFix fix = mergeFix(base, c.intended);
        EXPECT_EQ(fix.lines, c.fix) << joinScriptLines(fix.lines).constData();
        EXPECT_EQ(fix.touchesSecret, c.touchesSecret);
        EXPECT_EQ(fix.complete, c.complete);
        // Both the old password, gk-secret-4, and the new one, gk-new, start with "gk-", while
        // "gkip" and "gw-8" do not contain it, so one search covers both secrets in every case.
        EXPECT_FALSE(joinScriptLines(fix.lines).contains("gk-"));
    }
}

TEST(MergeFix, ASecretInABlockThatChangesStaysTheGatewaysOwn) {
    // Here only the ID differs, so the fix stays complete although its block also holds a
    // password: a secret makes a fix incomplete by changing, not by being near a change.
    const Lines base = baseScript();
    // The gatekeeper block changes by its ID; its password line, unchanged, is not in the fix.
    const MergeFix fix = mergeFix(base, edited(base, "h323-id gw-7", "h323-id gw-8"));
    EXPECT_EQ(fix.lines, Lines({"gateway", "h323-id gw-8", "!"}));
    EXPECT_TRUE(fix.complete);
}

TEST(MergeFix, WhatAMergeCannotDoIsNoCompleteFix) {
    const Lines base = baseScript();
    // The second voice port's blocks gone: a merge adds and replaces, it removes nothing.
    Lines intended;
    // The flag goes up at a block's header and down at its "!". The line is copied between the two
    // checks, so header and closing "!" are both left out and the following line is kept.
    bool skip = false;
    for (const QByteArray& line : base) {
        if (line == "voice-port 0/1" || line == "dial-peer voice 1 pots") {
            skip = true;
        }
        if (!skip) {
            intended << line;
        }
        if (line == "!") {
            skip = false;
        }
    }
    // Fails if neither header occurs in the base, in which case nothing was removed and the test
    // would prove nothing.
    ASSERT_NE(intended, base);
    const MergeFix fix = mergeFix(base, intended);
    // The fix is incomplete without any secret involved, so the two flags have to be judged
    // separately.
    EXPECT_FALSE(fix.complete);
    EXPECT_FALSE(fix.touchesSecret);
}

// Builds the result of one drifted gateway as the grouping expects it: the differing settings
// under a section, and the fix with its two flags attached by setDriftFix. The section is named
// services for every caller, even for the H323 password.
Result drifted(const QString& target, const Lines& fix, bool secret, bool complete,
               const QStringList& settings) {
    Result r;
    r.target = target;
    r.changed = true;
    r.fields.insert(
        "sections",
        QJsonObject{{"services", QJsonObject{{"compliant", false},
                                             {"settings", QJsonArray::fromStringList(settings)}}}});
    setDriftFix(r, fix, secret, complete);
    return r;
}

TEST(DriftGroups, GatewaysWithTheSameFixShareAGroupTheLargestFirst) {
    Result compliant;
    compliant.target = "gw5";
    Result unread;
    unread.target = "gw6";
    unread.fail(6, "no answer");
    // The compliant and the unread result stand between the drifted ones to show that neither
    // joins or forms a group. The smaller ftpd-free group comes first in the input, so the
    // largest-first order has to come from sorting.
    const QList<Result> results = {
        drifted("gw4", {"service tftpd"}, false, true, {"service.tftp"}),
        drifted("gw1", {"service ftpd"}, false, true, {"service.ftp"}),
        compliant,
        drifted("gw3", {"service ftpd"}, false, true, {"service.ftp"}),
        unread,
        drifted("gw2", {"service ftpd"}, false, true, {"service.ftp"}),
        drifted("gw7", {"gateway", "security password <secret, changed> hash", "!"}, true, false,
                {"h323.password"}),
    };
    const QList<DriftGroup> groups = groupDrifts(results);
    ASSERT_EQ(groups.size(), 3);
    // Members keep the order of the results, which is why gw3 stands before gw2.
    EXPECT_EQ(groups[0].gateways, QStringList({"gw1", "gw3", "gw2"}));
    EXPECT_EQ(groupTitle(groups[0]), "3 gateways share this drift");
    EXPECT_EQ(groups[0].settings, QStringList({"service.ftp"}));
    EXPECT_EQ(groups[1].gateways, QStringList({"gw4"}));
    EXPECT_EQ(groupTitle(groups[1]), "1 gateway has this drift");
    EXPECT_FALSE(groups[2].writable());
    EXPECT_TRUE(groups[2].notWrittenReason().contains("secret"));

    QTemporaryDir dir;
    // A copy is needed because writeFixFiles records in each group the path of the file it wrote;
    // a group that is not writable keeps an empty path.
    QList<DriftGroup> written = groups;
    // One name looks like a fix left by an earlier run with more groups, the other like a user's
    // own file in the same folder.
    ASSERT_TRUE(writeFile(dir.filePath("fix-9.cfg"), "service ftpd\n"));
    ASSERT_TRUE(writeFile(dir.filePath("notes.cfg"), "mine\n"));
    QString error;
    ASSERT_TRUE(writeFixFiles(dir.path(), written, &error)) << error.toStdString();
    EXPECT_EQ(written[0].file, dir.filePath("fix-1.cfg"));
    EXPECT_TRUE(written[2].file.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.cfg"}, QDir::Files),
              QStringList({"fix-1.cfg", "fix-2.cfg", "notes.cfg"}))
        << "a stale fix goes, what is not one stays";
    ScriptFile file;
    ASSERT_TRUE(readScriptFile(written[0].file, &file, &error));
    EXPECT_EQ(file.script, "service ftpd\n") << "the comments name the group; the rest is the fix";
    EXPECT_TRUE(readAll(written[0].file).contains("# gateways: gw1 gw3 gw2"));
}

TEST(DriftGroups, AHostNameCannotAddALineToAFixFile) {
    QTemporaryDir dir;
    // The target holds a line break. Written as it stands into the "# gateways:" comment, it would
    // end the comment and leave "service telnetd" as a command of its own, so the script read back
    // must still be the single ftpd line.
    QList<DriftGroup> groups =
        groupDrifts({drifted("gw1\nservice telnetd", {"service ftpd"}, false, true, {})});
    QString error;
    ASSERT_TRUE(writeFixFiles(dir.path(), groups, &error));
    ScriptFile file;
    ASSERT_TRUE(readScriptFile(groups[0].file, &file, &error)) << error.toStdString();
    EXPECT_EQ(file.script, "service ftpd\n");
}

// A fleet where two gateways share a drift, one drifted in a secret and one complies.
TEST(DriftFixFiles, OneFixPerGroupBringsItsGatewaysBackToTheirIntendedFiles) {
    QTemporaryDir dir;
    SimulatedFleet fleet(4);
    ASSERT_EQ(fleet.ports.size(), 4);
    const QString inventory = dir.filePath("fleet.yml");
    ASSERT_TRUE(fleet.writeInventory(inventory));
    const CliRun got =
        runCli({"get", "--inventory", inventory, "--out", dir.filePath("intended")}, dir.path());
    ASSERT_EQ(got.code, 0) << got.err.constData();
    // The backups serve as intended files, so each edit makes one gateway drift without touching
    // it. The check for the old text stops an edit that would change nothing.
    const auto edit = [&](int gateway, const QByteArray& from, const QByteArray& to) {
        const QString file = dir.filePath("intended/" + SimulatedFleet::name(gateway) + ".cfg");
        QByteArray text = readAll(file);
        ASSERT_TRUE(text.contains(from)) << from.constData();
        ASSERT_TRUE(writeFile(file, text.replace(from, to)));
    };
    edit(0, "no service ftpd\n", "service ftpd\n");
    edit(1, "no service ftpd\n", "service ftpd\n");
    // The fourth gateway's file is left alone, so it complies and must not turn up in any group.
    edit(2, "security password gkpass hash", "security password gk-other hash");

    const QStringList drift = {
        "drift",     "--inventory",         inventory,  "--intended", dir.filePath("intended"),
        "--fix-dir", dir.filePath("fixes"), "--format", "json"};
    const CliRun first = runCli(drift, dir.path());
    ASSERT_EQ(first.code, 2) << first.err.constData();
    const QJsonObject fleetResult = first.json().last().value("fleet").toObject();
    const QJsonArray groups = fleetResult.value("groups").toArray();
    ASSERT_EQ(groups.size(), 2) << first.out.constData();
    const QJsonObject shared = groups[0].toObject();
    EXPECT_EQ(shared.value("title").toString(), "2 gateways share this drift");
    QStringList members;
    for (const QJsonValue& name : shared.value("gateways").toArray()) {
        members << name.toString();
    }
    // Sorted so that the check holds in whatever order the group lists its gateways.
    members.sort();
    EXPECT_EQ(members, QStringList({"gw1", "gw2"}));
    const QString fixFile = shared.value("file").toString();
    EXPECT_EQ(fixFile, dir.filePath("fixes/fix-1.cfg"));
    const QJsonObject secret = groups[1].toObject();
    EXPECT_EQ(secret.value("gateways").toArray(), QJsonArray({"gw3"}));
    // The group is still reported, with a null file: its only difference is a password, which
    // leaves nothing that could be written out.
    EXPECT_TRUE(secret.value("file").isNull());
    EXPECT_TRUE(secret.value("touches_secret").toBool());
    EXPECT_EQ(QDir(dir.filePath("fixes")).entryList(QDir::Files), QStringList({"fix-1.cfg"}));
    // The first is the password in the intended file, the second the one on the gateway; neither
    // side may show in the output.
    EXPECT_FALSE(first.out.contains("gk-other"));
    EXPECT_FALSE(first.out.contains("gkpass"));

    // Only the two members of the shared group are named, and the file goes in exactly as drift
    // wrote it, which proves its comments and lines are accepted by apply.
    const CliRun fixed =
        runCli({"apply", "gw1", "gw2", fixFile, "--merge", "--inventory", inventory}, dir.path());
    ASSERT_EQ(fixed.code, 0) << fixed.err.constData();
    const CliRun second = runCli(drift, dir.path());
    // Still 2, because gw3's password was not part of the fix and goes on differing.
    EXPECT_EQ(second.code, 2);
    QStringList stillDrifted;
    for (const QJsonObject& r : second.json()) {
        // A missing key reads as false, so a line without a target has to be passed over first or
        // it could count as a drifted gateway with an empty name.
        if (r.contains("target") && !r.value("compliant").toBool()) {
            stillDrifted << r.value("target").toString();
        }
    }
    EXPECT_EQ(stillDrifted, QStringList({"gw3"}));
    EXPECT_EQ(QDir(dir.filePath("fixes")).entryList(QDir::Files), QStringList())
        << "the fix of the group that is gone goes too";
}

}  // namespace
