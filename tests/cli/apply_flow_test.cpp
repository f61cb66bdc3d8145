/*
 * Runs the command-line tool against a simulated gateway and checks what a change, restart, health
 * check, rollback or merge leaves behind. Each run is judged from several sides: the exit code,
 * the JSON record or the text on standard error, the configuration the gateway ends with, and the
 * transcript of what it was sent. A test that talks to the gateway calls start() before tcp() or
 * serial(), and one that needs a gateway with other options in each round ends the round with
 * stopGateway(). The plain TESTs call the name suggestions, the script merge and the option parser
 * directly, with no gateway.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "cli/options.h"
#include "cli/script_merge.h"
#include "cli/setting_suggestions.h"
#include "tests/cli/change_test.h"

using gwsim::GatewayConfig;

namespace {

// Shortens the tests below: the two ways to name the running gateway as a target, files in the
// test's directory, and a run of the tool that keeps its backups there.
class ApplyFlowTest : public ChangeTest {
protected:
    // Reads the port at the time of the call, so it must be called after start() and again after
    // each new start().
    QString tcp() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(gateway->tcpPort()); }
    QString serial() const {
        return QStringLiteral("serial:") + QString::fromLocal8Bit(gateway->options().ptyPath);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Takes the list by value because it adds to it. Commands that need no backup directory, such
    // as get and lint, go to runCli directly.
    CliRun cli(QStringList arguments) {
        arguments << QStringLiteral("--backup-dir") << path(QStringLiteral("backups"));
        return runCli(arguments, dir.path());
    }

    // Replaces a file of the same name and gives back its full path. The file object is closed on
    // return, so the text is on disk before the tool is run on it.
    QString file(const QString& name, const QByteArray& text) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path(name);
    }
};

}  // namespace

// However short the restart (shorter than the pause between two looks for the gateway), the
// link it closed shows that the gateway went and came back.
TEST_F(ApplyFlowTest, AHealthyChangeIsRestartedReadBackAndChecked) {
    for (const int restartMs : {50, kRestartMs}) {
        SCOPED_TRACE(restartMs);
        gwsim::ServerOptions options;
        options.rebootMs = restartMs;
        start(options);
        // Both patterns have to match the status. In the first, [^L]* runs over line ends but
        // cannot pass an L, so only the first Link line after WAN can match, not the link of a
        // later section.
        const CliRun run = cli({"set", tcp(), "h323.id=new-gw", "--restart", "--confirm", "60",
                                "--healthy", "WAN[^L]*Link +: up", "--healthy",
                                "Gatekeeper 1 +: [0-9.]+ +registered", "--format", "json"});
        ASSERT_EQ(run.code, 0) << run.err.constData();
        ASSERT_EQ(run.json().size(), 1);
        const QJsonObject r = run.json()[0];
        EXPECT_TRUE(r["ok"].toBool());
        EXPECT_TRUE(r["changed"].toBool());
        EXPECT_FALSE(r["dry_run"].toBool());
        EXPECT_TRUE(r["saved"].toBool());
        EXPECT_TRUE(r["restarted"].toBool());
        EXPECT_TRUE(r["healthy"].toBool());
        EXPECT_FALSE(r["rolled_back"].toBool());
        EXPECT_TRUE(r["rollback_reason"].isNull());
        EXPECT_FALSE(r["restart_needed"].toBool());
        EXPECT_TRUE(r["journal"].isNull());
        EXPECT_EQ(r["changed_settings"].toArray(), QJsonArray{QStringLiteral("h323.id")});
        // The backup holds the id from before the change, which shows that it was taken before
        // anything was saved.
        EXPECT_TRUE(readAll(r["backup"].toString()).contains("\nh323-id zorv-gw\n"));
        EXPECT_TRUE(gateway->config() == withH323Id("new-gw"));
        // After the restart the gateway is read again and its status asked for.
        const QByteArray sent = transcript();
        const qsizetype reboot = sent.indexOf("reboot-system\r");
        ASSERT_GE(reboot, 0);
        // indexOf gives -1 when nothing is found, so one comparison checks both that the request
        // was sent and that it came after the restart.
        EXPECT_GT(sent.indexOf("get-dns-server\r", reboot), reboot);
        EXPECT_GT(sent.indexOf("get-wan-status\r", reboot), reboot);
        EXPECT_EQ(restarts(), 1);
        stopGateway();
    }
}

TEST_F(ApplyFlowTest, WithoutRestartTheOutputSaysThatOneIsNeeded) {
    start();
    const CliRun json = cli({"set", tcp(), "h323.id=new-gw", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err.constData();
    const QJsonObject r = json.json().value(0);
    // The setting is saved but not yet in effect. "healthy" is null rather than false, because no
    // check was made.
    EXPECT_TRUE(r["restart_needed"].toBool());
    EXPECT_FALSE(r["restarted"].toBool());
    EXPECT_TRUE(r["healthy"].isNull());
    // Another id than in the first run, since the gateway already holds new-gw and the same value
    // would change nothing.
    const CliRun text = cli({"set", tcp(), "h323.id=other-gw"});
    ASSERT_EQ(text.code, 0) << text.err.constData();
    EXPECT_TRUE(text.err.contains("applies it when it restarts")) << text.err.constData();
    EXPECT_TRUE(text.err.contains("changes: h323.id")) << text.err.constData();
    EXPECT_EQ(restarts(), 0);
}

TEST_F(ApplyFlowTest, AChangeThatDoesNotHoldIsRolledBackOrSaysItsStateIsUnknown) {
    // One way for a change to go wrong and how the run must end: 7 is rolled back, 8 is a state
    // that is not known, 3 is a failed change left in place because --no-rollback was given.
    struct Case {
        const char* name;
        // A fault tied to "h323-id new-gw" strikes only while the change is in the script, so the
        // backup, which has another id, can be restored. corruptSave strikes each save and so
        // defeats the rollback too.
        std::function<void(gwsim::ServerOptions&)> fault;
        QStringList extra;
        int code;
        const char* reason;   // in the message
        bool holdsTheBackup;  // the gateway ends as it was
        // Counts the rollback's restart as well: a change found unhealthy after its restart gives
        // 2, one for the change and one for the backup. A change found corrupted on reading back
        // gives 0, as neither script was restarted into effect.
        qsizetype restarts;
    };
    const Case cases[] = {
        // The change is kept otherwise than sent: undone before any restart.
        {"corrupted change",
         [](gwsim::ServerOptions& o) { o.session.corruptSaveWhen = "h323-id new-gw"; },
         {},
         7,
         "reports other settings than were sent",
         true,
         0},
        {"unhealthy after the restart",
         [](gwsim::ServerOptions& o) { o.session.unhealthyWhen = "h323-id new-gw"; },
         {"--healthy", "WAN[^L]*Link +: up", "--confirm", "2"},
         7,
         "does not match --healthy 'WAN[^L]*Link +: up'",
         true,
         2},
        // The backup's own save is corrupted too: never reported as rolled back.
        {"every save corrupted",
         [](gwsim::ServerOptions& o) { o.session.corruptSave = true; },
         {},
         8,
         "other settings than the backup",
         false,
         0},
        {"never back",
         [](gwsim::ServerOptions& o) { o.rebootMs = 600000; },
         {"--confirm", "2"},
         8,
         "did not come back within 2 s",
         false,
         1},
        {"unhealthy, no rollback",
         [](gwsim::ServerOptions& o) { o.session.unhealthyWhen = "h323-id new-gw"; },
         {"--healthy", "WAN[^L]*Link +: up", "--no-rollback", "--confirm", "2"},
         3,
         "not rolled back (--no-rollback)",
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gwsim::ServerOptions options;
        c.fault(options);
        start(options);
        // The case's own options go after the common ones. "never back" needs ten minutes to
        // restart against a --confirm of 2 s, so it runs out of time without a long test.
        const CliRun run =
            cli(QStringList{"set", tcp(), "h323.id=new-gw", "--restart", "--format", "json"}
                << c.extra);
        EXPECT_EQ(run.code, c.code) << run.err.constData();
        const QJsonObject r = run.json().value(0);
        const QString message = r["error"].toObject()["message"].toString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        const QString backup = r["backup"].toString();
        // Stops here when no backup is named, as the checks below read that file and look for its
        // path in the message.
        ASSERT_FALSE(backup.isEmpty());
        EXPECT_TRUE(readAll(backup).contains("\nh323-id zorv-gw\n"));
        // The two are opposites: after a rollback the gateway holds its old settings again, so the
        // run as a whole changed nothing. With 8 or 3 the gateway may still hold the change, and
        // the record has to say so.
        EXPECT_EQ(r["rolled_back"].toBool(), c.code == 7);
        EXPECT_EQ(r["changed"].toBool(), c.code != 7);
        if (c.code != 3) {
            EXPECT_FALSE(r["rollback_reason"].toString().isEmpty());
        }
        if (c.code == 8) {
            // The message names the file that restores the gateway by hand.
            EXPECT_TRUE(message.contains(QLatin1String("state is unknown")));
            EXPECT_TRUE(message.contains(backup)) << message.toStdString();
        }
        if (c.holdsTheBackup) {
            // Compares the whole configuration, not just the id, so that a rollback which disturbs
            // another setting fails as well.
            EXPECT_TRUE(gateway->config() == GatewayConfig::sample());
        }
        // "after" is what the gateway held when it was last read: after a rollback the
        // backup, otherwise not what it held before.
        if (c.code == 7) {
            EXPECT_EQ(r["after"], r["before"]);
        } else {
            EXPECT_TRUE(r["after"].isString());
            EXPECT_NE(r["after"], r["before"]);
        }
        EXPECT_EQ(restarts(), c.restarts);
        stopGateway();
    }
}

// A failed health check is one line, wherever it is said: the pattern and the status line
// nearest to it; the whole status has a field of its own.
TEST_F(ApplyFlowTest, AFailedHealthCheckSaysInOneLineWhichPatternFailedAndWhere) {
    gwsim::ServerOptions options;
    // Only the new id brings the link down, so the status is healthy again once the backup is
    // back.
    options.session.unhealthyWhen = "h323-id new-gw";
    start(options);
    // Polled until --confirm runs out: a short one.
    const QString reason =
        "the status after the restart does not match --healthy 'WAN[^L]*Link +: up' within 2 s "
        "(nearest: \"Link             : down\")";
    const QStringList change = {"set",       tcp(),       "h323.id=new-gw",
                                "--restart", "--healthy", "WAN[^L]*Link +: up",
                                "--confirm", "2"};
    const CliRun json = cli(change + QStringList{"--format", "json"});
    EXPECT_EQ(json.code, 7) << json.err.constData();
    const QJsonObject r = json.json().value(0);
    EXPECT_EQ(r["rollback_reason"].toString(), reason);
    // section takes the text up to the first line end. Whatever the message goes on to say, its
    // first line must hold the whole reason.
    EXPECT_EQ(r["error"].toObject()["message"].toString().section('\n', 0, 0),
              "rolled back: " + reason);
    EXPECT_TRUE(r["status"].toString().contains("Gatekeeper status"))
        << r["status"].toString().toStdString();
    EXPECT_FALSE(r["error"].toObject()["message"].toString().contains("Gatekeeper status"));
    // The same change can be run again because the first run was rolled back: the gateway holds
    // the old id, so this is once more a change.
    const CliRun text = cli(change);
    EXPECT_EQ(text.code, 7);
    EXPECT_TRUE(text.err.contains(reason.toUtf8())) << text.err.constData();
    EXPECT_FALSE(text.err.contains("Gatekeeper status")) << text.err.constData();
}

TEST_F(ApplyFlowTest, TheFallbackCarriesTheRollbackWhenTheChangeCutTheNetwork) {
    gwsim::ServerOptions options;
    options.unreachableWhen = "h323-id cut-off";
    start(options);
    // With the new id in place TCP no longer answers. The tool waits the 3 s of --confirm in vain
    // and must then reach the gateway over the serial line to put the backup back.
    const CliRun run = cli({"set", tcp(), "h323.id=cut-off", "--restart", "--confirm", "3",
                            "--fallback", serial(), "--format", "json"});
    ASSERT_EQ(run.code, 7) << run.err.constData();
    const QJsonObject r = run.json().value(0);
    EXPECT_TRUE(r["rolled_back"].toBool());
    EXPECT_EQ(r["rollback_via"].toString(), serial());
    EXPECT_TRUE(r["rollback_reason"].toString().contains(QLatin1String("did not come back")));
    EXPECT_TRUE(r["error"].toObject()["message"].toString().contains(
        QLatin1String(", through the fallback ") + serial()));
    EXPECT_TRUE(gateway->config() == GatewayConfig::sample());
    // Back on the backup, the gateway answers on TCP again.
    const CliRun get = runCli({"get", tcp()}, dir.path());
    EXPECT_EQ(get.code, 0) << get.err.constData();
}

TEST_F(ApplyFlowTest, MergeChangesWhatTheFileNamesAndReplaceTakesTheWholeFile) {
    start();
    // The README's fragment: refused as a whole configuration, with the hint to merge it;
    // lint says the same, and lint --merge takes it as apply --merge will.
    const QString twoLines = file("two.cfg", "gateway\nh323-id office-gw\n");
    // Without --merge the two lines would stand for the complete configuration, and all that they
    // leave out would be lost. The refusal has to come before any save, which the configuration
    // and the transcript below confirm.
    const CliRun replaced = cli({"apply", tcp(), twoLines, "--format", "json"});
    EXPECT_EQ(replaced.code, 1) << replaced.err.constData();
    EXPECT_TRUE(replaced.err.contains("two.cfg reads as a fragment: zorv-cli apply " +
                                      tcp().toUtf8() + " " + twoLines.toUtf8() + " --merge"))
        << replaced.err.constData();
    EXPECT_TRUE(gateway->config() == GatewayConfig::sample());
    EXPECT_FALSE(transcript().contains("write-system"));
    // Two ways to be refused: 99999 belongs to a known setting but is above 65535, the highest
    // port, so the save checks stop it; sip-colour belongs to no setting, so it is named by its
    // place in the file.
    const struct {
        QStringList args;
        int code;
        QByteArray says;
    } lints[] = {
        {{"lint", twoLines}, 1, "two.cfg reads as a fragment: lint --merge and apply --merge"},
        {{"lint", twoLines, "--merge"}, 0, "two.cfg: clean: apply --merge takes every line"},
        {{"lint", file("port.cfg", "service-port httpd 99999\n"), "--merge"},
         1,
         "port.cfg: the save checks refuse it: HTTP"},
        {{"lint", file("colour.cfg", "sip-ua\nsip-colour blue\n"), "--merge"},
         1,
         "colour.cfg:2: no setting takes: sip-colour blue"},
    };
    for (const auto& l : lints) {
        const CliRun run = runCli(l.args, dir.path());
        EXPECT_EQ(run.code, l.code) << l.args.join(' ').toStdString() << run.err.constData();
        EXPECT_TRUE(run.err.contains(l.says)) << run.err.constData();
        // Each line names the file once.
        EXPECT_FALSE(run.err.contains(".cfg: " + dir.path().toUtf8())) << run.err.constData();
    }

    // The same file that was refused above. Only one setting may be listed as changed, since the
    // merge keeps all that the file does not name.
    const CliRun merged = cli({"apply", tcp(), twoLines, "--merge", "--format", "json"});
    ASSERT_EQ(merged.code, 0) << merged.err.constData();
    EXPECT_EQ(merged.json().value(0)["changed_settings"].toArray(),
              QJsonArray{QStringLiteral("h323.id")});
    EXPECT_TRUE(gateway->config() == withH323Id("office-gw"));

    // A block changes that block only: one port's phone number.
    const QString peer = file("peer.cfg", "dial-peer voice 1 pots\n destination-pattern 3002\n");
    const CliRun port = cli({"apply", tcp(), peer, "--merge", "--format", "json"});
    ASSERT_EQ(port.code, 0) << port.err.constData();
    EXPECT_EQ(port.json().value(0)["changed_settings"].toArray(),
              QJsonArray{QStringLiteral("phone.0/1")});
    // Built on the id merged before, so the comparison also shows that the second merge did not
    // undo the first.
    GatewayConfig expected = withH323Id("office-gw");
    expected.potsPeers[1].pattern = "3002";
    EXPECT_TRUE(gateway->config() == expected);

    // Lines the merge cannot place are named by their line in the file; nothing is sent.
    const qsizetype saves = transcript().count("write-system");
    // The comment counts as the first line, which makes the unknown one the fourth. The sip-server
    // line above it would be accepted alone, but one bad line stops the whole file.
    const QString bad =
        file("bad.cfg", "# a comment\nsip-ua\nsip-server 10.20.0.90\nsip-colour blue\n");
    const CliRun refused = cli({"apply", tcp(), bad, "--merge"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("bad.cfg:4: no setting takes: sip-colour blue"))
        << refused.err.constData();
    EXPECT_EQ(transcript().count("write-system"), saves);
}

TEST_F(ApplyFlowTest, ADryRunSaysSoAndNamesTheChangedSettingsWithoutTheirSecrets) {
    start();
    const CliRun run = cli({"set", tcp(), "h323.password=Hidden-Gk-9", "service.ftp=on",
                            "--dry-run", "--format", "json"});
    // A dry run that finds changes ends with 2, not 0. "changed" then tells what would change, and
    // "dry_run" that nothing was sent.
    EXPECT_EQ(run.code, 2) << run.err.constData();
    const QJsonObject r = run.json().value(0);
    EXPECT_TRUE(r["dry_run"].toBool());
    EXPECT_TRUE(r["changed"].toBool());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // a third macro argument.
    EXPECT_EQ(r["changed_settings"].toArray(),
              (QJsonArray{QStringLiteral("h323.password"), QStringLiteral("service.ftp")}));
    EXPECT_FALSE(run.out.contains("Hidden-Gk-9"));
    EXPECT_FALSE(run.err.contains("Hidden-Gk-9"));
}

TEST(SettingSuggestions, AMisspeltNameGetsTheNearestKnownOnes) {
    const struct {
        QByteArray typed;
        QByteArray first;  // empty: nothing is near
    } cases[] = {
        {"service.ftpp", "service.ftp"}, {"h323id", "h323.id"}, {"SIP.SERVER1", "sip.server1"},
        {"wan.tpye", "wan.type"},        {"frobnicate", ""},
    };
    for (const auto& c : cases) {
        const QList<QByteArray> near = nearestSettingNames(c.typed);
        // value(0) of an empty list is an empty byte array, so the row with "" checks that no name
        // is offered at all.
        EXPECT_EQ(near.value(0), c.first) << c.typed.constData();
        EXPECT_LE(near.size(), 3);
    }
}

TEST_F(ApplyFlowTest, AnUnknownSettingNameSuggestsTheNearestOnes) {
    // No gateway is started: the misspelt name has to be refused whether or not the target
    // answers.
    const CliRun run = runCli({"set", "tcp:127.0.0.1:9", "service.ftpp=on"}, dir.path());
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("unknown setting service.ftpp (did you mean service.ftp"))
        << run.err.constData();
}

TEST(ScriptMerge, TheFileChangesOnlyWhatItNames) {
    // Lines inside a block are indented here while some of the files below leave the indent out,
    // so the merge has to place a line by its block and its words, not by its leading spaces.
    const QList<QByteArray> base = {"interface ether0.0",
                                    " ip address 10.0.0.2 255.255.255.0",
                                    " qos-control",
                                    "!",
                                    "no service ftpd",
                                    "service httpd",
                                    "service-port httpd 80",
                                    "!",
                                    "! VoIP configuration.",
                                    "!",
                                    "gateway",
                                    " h323-id zorv-gw",
                                    " gkip 10.0.0.5 1719 128",
                                    " gkip 10.0.0.6 1719 129",
                                    " register",
                                    "!"};
    // The rows set out what a line of the file replaces: every line of the same kind in its block,
    // so one gkip takes the place of two; the "no" form of a switch; and for an interface the
    // whole block, so qos-control goes although the file never mentions it. A line with no
    // counterpart is added and removes nothing.
    const struct {
        const char* name;
        QList<QByteArray> file;
        QList<QByteArray> changed;  // lines of the merge that the base lacks
        QList<QByteArray> gone;     // lines of the base that the merge lacks
    } cases[] = {
        {"a line of a block",
         {"gateway", "h323-id office"},
         {"h323-id office"},
         {" h323-id zorv-gw"}},
        {"repeated lines replace together",
         {"gateway", " gkip 10.9.9.9 1719 128"},
         {" gkip 10.9.9.9 1719 128"},
         {" gkip 10.0.0.5 1719 128", " gkip 10.0.0.6 1719 129"}},
        {"a switch turned on", {"service ftpd"}, {"service ftpd"}, {"no service ftpd"}},
        {"a port",
         {"service-port httpd 8080"},
         {"service-port httpd 8080"},
         {"service-port httpd 80"}},
        {"an interface whole",
         {"interface ether0.0", " ip address dhcp"},
         {" ip address dhcp"},
         {" ip address 10.0.0.2 255.255.255.0", " qos-control"}},
        {"a new line", {"service tftpd"}, {"service tftpd"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<int, QByteArray>> file;
        for (const QByteArray& line : c.file) {
            // Counts from 1, as an editor does. The size is read before the append, so the first
            // line gets 0 + 1.
            file.append({static_cast<int>(file.size()) + 1, line});
        }
        const MergedScript merged = mergeScripts(base, file);
        // Trimmed first, because a line end at the close of the text would give an empty last
        // element and the count would no longer agree with origins.
        const QList<QByteArray> lines = merged.text.trimmed().split('\n');
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(merged.origins.size(), lines.size());
        QList<QByteArray> added;
        for (const QByteArray& line : lines) {
            // Compares by text alone. A heading such as "gateway" is in both scripts and so does
            // not count as added, and neither order nor repeated "!" lines are looked at.
            if (!base.contains(line)) {
                added << line;
            }
        }
        QList<QByteArray> gone;
        for (const QByteArray& line : base) {
            if (!lines.contains(line)) {
                gone << line;
            }
        }
        EXPECT_EQ(added, c.changed);
        EXPECT_EQ(gone, c.gone);
        // Each line from the file carries its line number.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (c.changed.contains(lines[i])) {
                // Above zero means that the line has a place in the file, which is what lets an
                // error message point to it.
                EXPECT_GT(merged.origins[i], 0) << lines[i].constData();
            }
        }
    }
}

TEST(ApplyFlowOptions, RestartOptionsAreCheckedAndReachTheWorkers) {
    // Only the first row is accepted. The others each break one rule on which options go together
    // or which values they take, and name a part of the message that must explain it.
    const struct {
        QStringList args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"apply", "tcp:h", "f.cfg", "--merge", "--restart", "--confirm", "30", "--healthy", "up",
          "--healthy", "registered", "--fallback", "serial:ttyUSB0", "--no-rollback"},
         ""},
        {{"apply", "tcp:h", "f.cfg", "--healthy", "up"}, "belong to --restart"},
        {{"get", "tcp:h", "--confirm=30"}, "--confirm belongs to apply, set and recover"},
        {{"set", "tcp:h", "h323.id=x", "--soak", "5"}, "belong to --restart"},
        {{"set", "tcp:h", "h323.id=x", "--restart", "--soak", "5"}, "--soak needs the --healthy"},
        {{"set", "tcp:h", "h323.id=x", "--restart", "--fallback", "tcp:"}, "--fallback tcp:"},
        {{"set", "tcp:h", "h323.id=x", "--max-fail", "1"}, "belong to --waves"},
        {{"set", "tcp:h", "h323.id=x", "--waves", "1,0"}, "--waves 1,0"},
        {{"set", "tcp:h", "h323.id=x", "--waves", "1", "--halt-revert"}, "give --restart"},
        {{"get", "tcp:h", "--ignore-journal"}, "--ignore-journal belongs to"},
        {{"recover", "--restart"}, "recover takes the targets"},
        {{"set", "tcp:h", "h323.id=x", "--merge"}, "--merge belongs to apply"},
        {{"get", "tcp:h", "--restart"}, "--restart belongs to apply and set"},
        {{"set", "tcp:h", "h323.id=x", "--restart", "--confirm", "0"}, "--confirm is a number"},
        {{"set", "tcp:h", "h323.id=x", "--restart", "--healthy", "(up"},
         "not a regular expression"},
    };
    for (const auto& c : cases) {
        // New for each row, so that no option set by one command line is still set for the next.
        Options o;
        QString error;
        const ParseOutcome outcome = parseOptions(c.args, &o, &error);
        // These checks hold the values of the single accepted row, so another accepted row would
        // have to carry the same options or bring its own checks.
        if (*c.error == '\0') {
            ASSERT_EQ(outcome, ParseOutcome::Run) << error.toStdString();
            EXPECT_TRUE(o.merge && o.restart && o.noRollback);
            EXPECT_EQ(o.confirmSeconds, 30);
            // --healthy may be given more than once: the patterns add up in the order given, and a
            // later one does not replace an earlier one.
            EXPECT_EQ(o.healthy, (QStringList{"up", "registered"}));
            EXPECT_EQ(o.fallback, QStringLiteral("serial:ttyUSB0"));
        } else {
            EXPECT_EQ(outcome, ParseOutcome::Error) << c.args.join(' ').toStdString();
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        }
    }
}
