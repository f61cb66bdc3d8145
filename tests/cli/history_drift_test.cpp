/*
 * Runs the command-line program against simulated gateways and checks its git history of backups,
 * its drift report and the exit codes of both. The fleet tests start a fleet, write its inventory
 * into a temporary folder, run commands from there with relative paths, then compare JSON, git
 * output and file states. Their steps depend on order, since a later run is judged against the
 * commits and files an earlier one left. The report, section and option functions are also called
 * directly with hand-made input. Small helpers turn folders and JSON into maps and lists, so that
 * a whole state is compared with one equality.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "cli/drift_report.h"
#include "cli/options.h"
#include "cli/setting_sections.h"
#include "configuration/setting_names.h"
#include "tests/cli/cli_support.h"
#include "tests/cli/history_support.h"
#include "tests/cli/simulated_fleet.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gateway_fixture.h"

namespace {

// Keyed by bare file name, so two snapshots taken at different times compare with one equality,
// and a file that appears or vanishes makes them differ. A missing folder gives an empty map, so a
// caller must check the size before it uses a snapshot as a reference.
QMap<QString, FileState> backupsIn(const QString& dir) {
    QMap<QString, FileState> files;
    for (const QFileInfo& f : QDir(dir).entryInfoList({"*.cfg"}, QDir::Files)) {
        files.insert(f.fileName(), fileState(f.filePath()));
    }
    return files;
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A failed stat
// gives -1, which has all bits set: -1 & 077 is 63, so a check that others have no access fails
// for a path that is gone.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : -1;
}

// Gives the first result with this target, or an empty object when there is none. Reading a field
// of the empty object yields empty text, false or null, so an expectation of emptiness says
// something only where the target is known to be in the run.
QJsonObject resultOf(const CliRun& run, const QString& target) {
    for (const QJsonObject& r : run.json()) {
        if (r["target"].toString() == target) {
            return r;
        }
    }
    return {};
}

// Keeps the order of the array, so comparisons against these lists check order too. A value that
// is absent or no array becomes an empty list.
QStringList stringsOf(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray()) {
        out << v.toString();
    }
    return out;
}

// Which sections of a drift result are not compliant, with their settings.
QMap<QString, QStringList> driftedSections(const QJsonObject& result) {
    QMap<QString, QStringList> drifted;
    // A result without sections gives an empty map, the same as a gateway that complies
    // everywhere. The number of sections therefore has to be checked separately.
    const QJsonObject sections = result["sections"].toObject();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        // A section that lacks the flag reads as false and is listed as drifted, so a forgotten
        // flag shows up in the comparison instead of passing as compliant.
        if (!it.value().toObject()["compliant"].toBool()) {
            drifted.insert(it.key(), stringsOf(it.value().toObject()["settings"]));
        }
    }
    return drifted;
}

// The operator's own git setup that must change nothing: a global configuration that
// signs every commit, runs hooks that refuse every commit, and asks for an identity it
// does not give; a template folder with the same hooks; GIT_DIR aimed elsewhere.
class HostileGitSetup {
public:
    HostileGitSetup() {
        const QString hooks = m_home.filePath("hooks");
        QDir().mkpath(hooks);
        QDir().mkpath(m_home.filePath("templates/hooks"));
        // The hooks sit in two places because git finds them in two ways: through core.hooksPath
        // at commit time, and as copies from the template folder that git init puts inside the new
        // repository. Overriding one of these leaves the other active.
        for (const QString& hook : {hooks + "/pre-commit", hooks + "/commit-msg",
                                    m_home.filePath("templates/hooks/pre-commit")}) {
            // A hook that runs gives itself away twice: its text reaches the error output, and its
            // exit code 1 makes git refuse the commit.
            writeFile(hook, "#!/bin/sh\necho hook ran >&2\nexit 1\n");
            // Git ignores a hook that is not executable, so without the execute bit the trap would
            // never spring and the test would prove nothing.
            QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // useConfigOnly stops git from making up an identity from the user and host names, so a
        // commit succeeds only if the caller gives a name and an address itself. gpgSign would
        // make each commit ask for a signing key.
        writeFile(m_home.filePath(".gitconfig"),
                  "[core]\n\thooksPath = " + hooks.toUtf8() +
                      "\n[commit]\n\tgpgSign = true\n[user]\n\tuseConfigOnly = true\n"
                      "[init]\n\ttemplateDir = " +
                      m_home.filePath("templates").toUtf8() + "\n");
        // This must come before the first change below. The flag is stored beside the value
        // because qgetenv gives empty bytes both for a variable that is unset and for one that is
        // set to nothing, and the two must be restored differently.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "GIT_DIR", "GIT_CONFIG_GLOBAL"}) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        }
        // Git looks for .gitconfig under HOME. The other two variables are cleared because
        // GIT_CONFIG_GLOBAL would replace that file and XDG_CONFIG_HOME could add settings from
        // the real user.
        qputenv("HOME", m_home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("GIT_CONFIG_GLOBAL");
        // GIT_DIR takes precedence over git's own search for a repository, so a git call that
        // inherits it works on this path and not on the history folder.
        qputenv("GIT_DIR", m_home.filePath("elsewhere").toUtf8());
    }
    // The body runs before the members are destroyed, so HOME points away from the temporary
    // folder by the time that folder is removed. Tests that follow in the same process get the
    // environment they would have had.
    ~HostileGitSetup() {
        for (const Saved& s : m_saved) {
            if (s.set) {
                qputenv(s.name, s.value);
            } else {
                qunsetenv(s.name);
            }
        }
    }
    // A copy would put the environment back a second time, possibly over a newer change.
    HostileGitSetup(const HostileGitSetup&) = delete;
    HostileGitSetup& operator=(const HostileGitSetup&) = delete;

private:
    struct Saved {
        // Points at a string literal from the constructor's loop, so it stays valid as long as the
        // program runs and is not owned here.
        const char* name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir m_home;
    QList<Saved> m_saved;
};

// The first value is set on gw4 in the test below. Both are then searched for in the page, the
// drift output and the commit message, none of which may hold either.
const QByteArray kNewGatekeeperSecret = "Gk-Fresh-9q";
const QByteArray kSampleGatekeeperSecret = "gkpass";

}  // namespace

// Five gateways kept in a git history, changed, compared with their first backups, and
// one of them unreachable.
TEST(FleetHistory, BackupsChangeOnlyWithTheGatewaysAndDriftNamesWhatChanged) {
    // Declared first so that it is in place before any command runs. Locals are destroyed in
    // reverse order, so the environment is restored last, after the fleet and the folder are gone.
    const HostileGitSetup hostileGit;
    QTemporaryDir dir;
    SimulatedFleet fleet(5);
    ASSERT_EQ(fleet.ports.size(), 5);
    ASSERT_TRUE(fleet.writeInventory(dir.filePath("fleet.yml")));
    const QString history = dir.filePath("history");
    const QStringList getGit = {"get", "--inventory", "fleet.yml", "--out", "history", "--git"};

    // The first run makes the repository and one commit of every backup.
    const CliRun first = runCli(getGit + QStringList{"--format", "json"}, dir.path());
    ASSERT_EQ(first.code, 0) << first.err.constData();
    // An assertion rather than an expectation, because first() on the next line needs a list that
    // is not empty.
    ASSERT_EQ(first.json().size(), 5);
    const QString firstCommit = first.json().first()["commit"].toString();
    // A full SHA-1 name has 40 hexadecimal digits, so an abbreviated commit name fails here.
    EXPECT_EQ(firstCommit.size(), 40);
    for (const QJsonObject& r : first.json()) {
        EXPECT_TRUE(r["changed"].toBool());
        EXPECT_TRUE(r["new"].toBool());
        EXPECT_EQ(r["commit"].toString(), firstCommit);
    }
    // Compared exactly, not through a mask: a setgid bit fails the check just as a group or world
    // permission does.
    EXPECT_EQ(modeOf(history), 0700);
    EXPECT_EQ(commitCount(history), 1);
    // The global configuration gives no identity and forbids guessing one, so author and committer
    // can only come from the program itself.
    EXPECT_EQ(gitIn(history, {"log", "-1", "--format=%an <%ae>|%cn"}).trimmed(),
              "zorv-cli <zorv-cli@localhost>|zorv-cli");
    EXPECT_FALSE(first.err.contains("hook ran")) << first.err.constData();
    const QMap<QString, FileState> firstBackups = backupsIn(history);
    ASSERT_EQ(firstBackups.size(), 5);
    for (const QString& name : firstBackups.keys()) {
        EXPECT_EQ(modeOf(QDir(history).filePath(name)), 0600) << name.toStdString();
    }
    // These copies serve as the intended configurations for each drift run below. They have to be
    // taken now, because the next run that finds a change overwrites the backups. QFile::copy
    // refuses to replace an existing file, hence the fresh folder.
    QDir().mkpath(dir.filePath("intended"));
    for (const QString& name : firstBackups.keys()) {
        ASSERT_TRUE(QFile::copy(QDir(history).filePath(name), dir.filePath("intended/" + name)));
    }

    // Nothing changed: no commit, and not a byte (nor the time of a file) moves.
    const CliRun second = runCli(getGit, dir.path());
    EXPECT_EQ(second.code, 0) << second.err.constData();
    EXPECT_EQ(second.err.count("unchanged "), 5) << second.err.constData();
    EXPECT_TRUE(second.err.contains("nothing changed; no commit")) << second.err.constData();
    EXPECT_EQ(commitCount(history), 1);
    // Compares names and states together, so a file that was rewritten, added or removed fails
    // alike.
    EXPECT_EQ(backupsIn(history), firstBackups);

    // Two gateways change; the next run commits exactly their files, naming the settings.
    const CliRun ftp =
        runCli({"set", "gw2", "service.ftp=on", "--inventory", "fleet.yml"}, dir.path());
    ASSERT_EQ(ftp.code, 0) << ftp.err.constData();
    const CliRun h323 =
        runCli({"set", "gw4", "h323.id=branch-4", "h323.password=" + kNewGatekeeperSecret,
                "--inventory", "fleet.yml"},
               dir.path());
    ASSERT_EQ(h323.code, 0) << h323.err.constData();
    const CliRun third = runCli(getGit + QStringList{"--format", "json"}, dir.path());
    ASSERT_EQ(third.code, 0) << third.err.constData();
    EXPECT_EQ(commitCount(history), 2);
    // The empty format drops the commit header and leaves the bare file list. Comparing the whole
    // output rejects a commit that takes along an additional file.
    EXPECT_EQ(gitIn(history, {"show", "--name-only", "--format=", "HEAD"}), "gw2.cfg\ngw4.cfg\n");
    const QByteArray message = gitIn(history, {"log", "-1", "--format=%B"});
    EXPECT_TRUE(message.startsWith("Backup: 2 of 5 gateways changed\n")) << message.constData();
    // The newlines on both sides pin the whole line, so a further setting named for gw2 would fail
    // the check.
    EXPECT_TRUE(message.contains("\ngw2: service.ftp\n")) << message.constData();
    EXPECT_TRUE(message.contains("\ngw4: h323.id, h323.password <secret, changed>\n"))
        << message.constData();
    const QString secondCommit = resultOf(third, "gw2")["commit"].toString();
    EXPECT_EQ(secondCommit.toLatin1(), gitIn(history, {"rev-parse", "HEAD"}).trimmed());
    for (const QJsonObject& r : third.json()) {
        const bool changedHere = r["target"] == "gw2" || r["target"] == "gw4";
        EXPECT_EQ(r["changed"].toBool(), changedHere) << r["target"].toString().toStdString();
        // Tests for the key itself, since toString() returns the same empty text for an absent
        // commit and for an empty one.
        EXPECT_EQ(r.contains("commit"), changedHere) << r["target"].toString().toStdString();
    }
    EXPECT_EQ(stringsOf(resultOf(third, "gw4")["changed_settings"]),
              QStringList({"h323.id", "h323.password"}));
    // The report shows how the backup changed, its secrets masked.
    const QString keptDiff = resultOf(third, "gw4")["diff"].toString();
    // In a backup's diff the minus lines are the earlier backup and the plus lines what the
    // gateway holds now. With both passwords masked the two lines would read the same, so the plus
    // line carries the word changed to show why it is there.
    EXPECT_TRUE(
        keptDiff.contains("\n-h323-id zorv-gw\n-security password <secret> hash\n"
                          "+h323-id branch-4\n+security password <secret, changed> hash\n"))
        << keptDiff.toStdString();
    EXPECT_TRUE(resultOf(third, "gw1")["diff"].toString().isEmpty());
    EXPECT_FALSE(third.out.contains(kNewGatekeeperSecret));
    const QMap<QString, FileState> thirdBackups = backupsIn(history);
    for (const char* name : {"gw1.cfg", "gw3.cfg", "gw5.cfg"}) {
        EXPECT_EQ(thirdBackups[name], firstBackups[name]) << name;
    }

    // Drift against the first backups: those two gateways, in the sections they changed in.
    const CliRun drift = runCli({"drift", "--inventory", "fleet.yml", "--intended", "intended",
                                 "--format", "json", "--html", "report.html"},
                                dir.path());
    // 2 stands for drift with every gateway read. Further down, with gw5 unreachable, the run ends
    // with 4 although gateways have drifted as well, so a failed read outranks drift.
    EXPECT_EQ(drift.code, 2) << drift.err.constData();
    ASSERT_EQ(drift.json().size(), 5);
    // Lists the drifted gateways only. For any other target value() gives an empty map, which is
    // what driftedSections() returns when no section has drifted, so one comparison serves all
    // five.
    const QMap<QString, QMap<QString, QStringList>> expected = {
        {"gw2", {{"services", {"service.ftp"}}}},
        {"gw4", {{"voip", {"h323.id", "h323.password"}}}},
    };
    for (const QJsonObject& r : drift.json()) {
        const QString target = r["target"].toString();
        SCOPED_TRACE(target.toStdString());
        EXPECT_TRUE(r["ok"].toBool());
        EXPECT_EQ(r["compliant"].toBool(), !expected.contains(target));
        EXPECT_EQ(r["sections"].toObject().size(), 6);
        EXPECT_EQ(driftedSections(r), expected.value(target));
        // The path is reported as it was given on the command line, relative to the working
        // folder: gw2 gives intended/gw2.cfg.
        EXPECT_EQ(r["intended"].toString(), QDir("intended").filePath(target + ".cfg"));
    }
    // The direction is the reverse of the backup diff above: minus is what the gateway holds, plus
    // is what is intended. The new identifier branch-4 is therefore on the minus side here.
    EXPECT_TRUE(resultOf(drift, "gw4")["diff"].toString().contains(
        "\n-h323-id branch-4\n-security password <secret> hash\n+h323-id zorv-gw\n+security "
        "password <secret, changed> hash\n"))
        << resultOf(drift, "gw4")["diff"].toString().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n@@ [-+0-9, ]+ @@ VoIP\\n"))
                    .match(resultOf(drift, "gw4")["diff"].toString())
                    .hasMatch())
        << resultOf(drift, "gw4")["diff"].toString().toStdString();
    EXPECT_TRUE(drift.err.contains("5 targets: 5 ok, 2 drifted, 0 failed"))
        << drift.err.constData();

    // The page: well formed, a chart, both patches, no script and no secret.
    const QByteArray page = readAll(dir.filePath("report.html"));
    // Reading the page as XML is the well-formedness check. An unclosed tag or a bare ampersand
    // sets an error, which also makes atEnd() true, so the loop ends and hasError() reports it.
    QXmlStreamReader xml(page);
    int charts = 0;
    QStringList patches;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            charts += xml.name() == QLatin1String("svg") ? 1 : 0;
            EXPECT_NE(xml.name(), QLatin1String("script"));
            if (xml.name() == QLatin1String("section")) {
                // Moves to the section's first child and takes its text as the gateway's name.
                // readElementText() raises an error if that child holds further elements, so the
                // heading must be plain text. The outer loop then goes on with the rest of the
                // section.
                xml.readNextStartElement();
                patches << xml.readElementText();
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    EXPECT_EQ(charts, 6);
    EXPECT_EQ(patches, QStringList({"gw2", "gw4"}));
    // The fleet table says what the JSON says.
    QMap<QString, QString> verdicts;
    // The link around the name is optional, so rows with and without one both match: a row with
    // gw1 and the class compliant gives the pair gw1, compliant. The raw string needs its own
    // delimiter because the pattern contains a closing parenthesis followed by a quote, which
    // would end a plain one early.
    const QRegularExpression row(QStringLiteral(
        R"re(<tr><td>(?:<a href="#[^"]*">)?([^<]+)(?:</a>)?</td><td class="(\w+)">)re"));
    for (auto match = row.globalMatch(QString::fromUtf8(page)); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        verdicts.insert(m.captured(1), m.captured(2));
    }
    // Built as a map like the one from the page, so a row that is missing or extra in the table
    // fails as well as a wrong verdict.
    QMap<QString, QString> fromJson;
    for (const QJsonObject& r : drift.json()) {
        fromJson.insert(r["target"].toString(), r["compliant"].toBool()
                                                    ? QStringLiteral("compliant")
                                                    : QStringLiteral("drifted"));
    }
    EXPECT_EQ(verdicts, fromJson);
    for (const QByteArray& secret :
         {kNewGatekeeperSecret, kSampleGatekeeperSecret, kLoginPassword}) {
        EXPECT_FALSE(page.contains(secret)) << secret.constData();
        EXPECT_FALSE(drift.out.contains(secret)) << secret.constData();
        EXPECT_FALSE(message.contains(secret)) << secret.constData();
    }
    // Nothing to fetch: no address, no external resource.
    EXPECT_FALSE(page.contains("://"));
    EXPECT_FALSE(page.contains(" src="));

    // One gateway and its file, in text.
    const CliRun one =
        runCli({"drift", "gw4", "intended/gw4.cfg", "--inventory", "fleet.yml"}, dir.path());
    EXPECT_EQ(one.code, 2) << one.err.constData();
    // gw4 differs in the voip section alone, so 6 - 1 = 5 sections comply.
    EXPECT_TRUE(one.out.startsWith("gw4: drifted, 5 of 6 sections comply\n"))
        << one.out.constData();
    EXPECT_TRUE(one.out.contains("drifted: h323.id, h323.password\n")) << one.out.constData();
    EXPECT_TRUE(one.out.contains("\n-h323-id branch-4\n")) << one.out.constData();
    const CliRun same =
        runCli({"drift", "gw1", "intended/gw1.cfg", "--inventory", "fleet.yml"}, dir.path());
    EXPECT_EQ(same.code, 0) << same.err.constData();

    // gw5 is down and gw1 changes: gw1 is committed, gw5 is reported and keeps its backup.
    const ClosedPort closed;
    // The list holds positions counted from zero, so 4 is gw5. The inventory is rewritten in
    // place, and later commands pick up the dead port from it.
    ASSERT_TRUE(fleet.writeInventory(dir.filePath("fleet.yml"), {4}, closed.port()));
    const CliRun wan =
        runCli({"set", "gw1", "wan.dns=10.0.0.53", "--inventory", "fleet.yml"}, dir.path());
    ASSERT_EQ(wan.code, 0) << wan.err.constData();
    const CliRun fourth = runCli(getGit + QStringList{"--format", "json"}, dir.path());
    EXPECT_EQ(fourth.code, 4) << fourth.err.constData();
    EXPECT_FALSE(resultOf(fourth, "gw5")["ok"].toBool());
    // The gateway's own code, 6, tells the cause of its failure and is separate from the exit code
    // of the whole run, which is 4.
    EXPECT_EQ(resultOf(fourth, "gw5")["error"].toObject()["code"].toInt(), 6);
    EXPECT_TRUE(fourth.err.contains("failed:\n  gw5 (6: ")) << fourth.err.constData();
    // The first snapshot still serves for gw5, since nothing in this test changes that gateway.
    EXPECT_EQ(backupsIn(history)["gw5.cfg"], firstBackups["gw5.cfg"]);
    EXPECT_EQ(commitCount(history), 3);
    EXPECT_EQ(gitIn(history, {"show", "--name-only", "--format=", "HEAD"}), "gw1.cfg\n");
    const QByteArray lastMessage = gitIn(history, {"log", "-1", "--format=%B"});
    EXPECT_TRUE(lastMessage.contains("gw1: wan.dns\n")) << lastMessage.constData();
    EXPECT_TRUE(lastMessage.contains("Not read, last backup kept:\n  gw5 (6: "))
        << lastMessage.constData();

    const CliRun driftDown =
        runCli({"drift", "--inventory", "fleet.yml", "--intended", "intended", "--format", "json"},
               dir.path());
    EXPECT_EQ(driftDown.code, 4) << driftDown.err.constData();
    // A gateway that was not read has no verdict. toBool() would turn null into false and make it
    // look drifted, so the value is tested for null.
    EXPECT_TRUE(resultOf(driftDown, "gw5")["compliant"].isNull());
    // The parentheses around the expected map keep the macro from splitting it at its commas.
    EXPECT_EQ(driftedSections(resultOf(driftDown, "gw1")),
              (QMap<QString, QStringList>{{"wan", {"wan.dns"}}}));
}

class BackupFileTest : public GatewayTest {
protected:
    // Reads the port from the current gateway on each call, so it follows a restart to a new port.
    // A gateway must have been started before.
    CliRun getInto(const QString& file) {
        return runCli(
            {"get", QStringLiteral("tcp:127.0.0.1:%1").arg(gateway->tcpPort()), "-o", file},
            dir.path());
    }
};

// The same settings under another software version: the gateway changed, so the file does.
TEST_F(BackupFileTest, ANewSoftwareVersionRewritesTheFileThoughNoSettingChanged) {
    gwsim::GatewayConfig config = gwsim::GatewayConfig::sample();
    gwsim::ServerOptions options;
    options.session.password = kLoginPassword;
    config.version = "2.0.1";
    startGateway(config, options);
    const QString file = dir.filePath("gw.cfg");
    ASSERT_EQ(getInto(file).code, 0);
    const QByteArray before = readAll(file);
    ASSERT_TRUE(before.contains("\n# version 2.0.1\n")) << before.constData();

    // The same configuration is served again with just the version altered, so a rewrite of the
    // file can have no other cause.
    gateway.reset();
    config.version = "2.1.0";
    startGateway(config, options);
    const CliRun upgraded = getInto(file);
    EXPECT_EQ(upgraded.code, 0) << upgraded.err.constData();
    EXPECT_TRUE(upgraded.err.contains("(changed: version)")) << upgraded.err.constData();
    EXPECT_TRUE(readAll(file).contains("\n# version 2.1.0\n"));

    // A further run has to settle. Without this check, a version that was reported as changed
    // every time would pass the test.
    const CliRun again = getInto(file);
    EXPECT_TRUE(again.err.contains("unchanged ")) << again.err.constData();
}

// A backup folder whose repository was set up to run a command on every file added and to
// share its objects with everyone: zorv-cli runs neither, and mends what it finds open.
TEST(FleetHistory, TheRepositorysOwnConfigurationRunsNothingAndOpensNoSecret) {
    QTemporaryDir dir;
    SimulatedFleet fleet(2);
    ASSERT_EQ(fleet.ports.size(), 2);
    ASSERT_TRUE(fleet.writeInventory(dir.filePath("fleet.yml")));
    const QString history = dir.filePath("history");
    const QStringList getGit = {"get", "--inventory", "fleet.yml", "--out", "history", "--git"};
    ASSERT_EQ(runCli(getGit, dir.path()).code, 0);
    // The next run needs a changed file: git applies a clean filter when it takes a file in, so
    // with nothing to commit the missing marker would prove nothing.
    ASSERT_EQ(runCli({"set", "gw1", "service.ftp=on", "--inventory", "fleet.yml"}, dir.path()).code,
              0);

    const QString marker = dir.filePath("filter-ran");
    QFile config(QDir(history).filePath(".git/config"));
    ASSERT_TRUE(config.open(QIODevice::Append));
    // Git runs clean when it stores a file and smudge when it writes one out. Both leave the
    // marker and then pass the content through cat, so the commit would look normal and the marker
    // is what reveals them. sharedRepository asks git to create its files readable and writable by
    // everyone.
    config.write("[filter \"x\"]\n\tclean = touch '" + QFile::encodeName(marker) +
                 "'; cat\n\tsmudge = touch '" + QFile::encodeName(marker) +
                 "'; cat\n\trequired = true\n[core]\n\tsharedRepository = 0666\n");
    config.close();
    QDir().mkpath(QDir(history).filePath(".git/info"));
    // Git reads attributes from both places, and the one under .git/info wins over .gitattributes,
    // so neutralising the tracked file alone would still leave the filter attached.
    writeFile(QDir(history).filePath(".git/info/attributes"), "* filter=x\n");
    writeFile(QDir(history).filePath(".gitattributes"), "* filter=x\n");
    const QString opened = QDir(history).filePath(".git/description");
    writeFile(opened, "shared once\n");
    // Gives mode 0604, of which the final loop's mask leaves 04. This file existed before the run,
    // so it passes only if the run also repairs old files and not just those it creates.
    QFile::setPermissions(opened, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    const CliRun run = runCli(getGit, dir.path());
    EXPECT_EQ(run.code, 0) << run.err.constData();
    EXPECT_FALSE(QFileInfo::exists(marker)) << run.err.constData();
    EXPECT_EQ(commitCount(history), 2);
    // The .gitattributes file lies in the same folder and is untracked, so this also shows that
    // the run stages its backups by name and not the whole folder.
    EXPECT_EQ(gitIn(history, {"show", "--name-only", "--format=", "HEAD"}), "gw1.cfg\n");
    // cat-file gives the stored bytes without applying filters, so equality means the backup went
    // into git unaltered.
    EXPECT_EQ(gitIn(history, {"cat-file", "blob", "HEAD:gw1.cfg"}),
              readAll(QDir(history).filePath("gw1.cfg")));
    EXPECT_TRUE(run.err.contains("were open to others; made private")) << run.err.constData();
    // Hidden is needed to descend into .git, and AllEntries brings in folders as well as files, so
    // both kinds are checked for access by group and others.
    QDirIterator files(history, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_EQ(modeOf(path) & 077, 0) << path.toStdString();
    }
}

// A second run on the same history waits for the first to end, instead of failing on git's
// own lock.
TEST(FleetHistory, TwoRunsOnOneHistoryTakeTurns) {
    QTemporaryDir dir;
    SimulatedFleet fleet(2);
    ASSERT_EQ(fleet.ports.size(), 2);
    ASSERT_TRUE(fleet.writeInventory(dir.filePath("fleet.yml")));
    const QString history = dir.filePath("history");
    ASSERT_TRUE(QDir().mkpath(history));
    // This test stands for the first run and holds the history.
    const int held =
        ::open(QFile::encodeName(history).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock belongs to the open description behind the descriptor, not to this process.
    // O_CLOEXEC keeps the child from inheriting it; otherwise the child's copy would hold the lock
    // after the close below and the second run would wait on itself.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Started by hand because runCli() returns with the exit code of a finished run, while this
    // test has to look and act as the command is still waiting.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZORV_PASSWORD", QString::fromLatin1(kLoginPassword));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir.path());
    second.start(ZORV_CLI_PATH, {"get", "--inventory", "fleet.yml", "--out", "history", "--git"});
    QByteArray err;
    // The wait also ends when the process stops, so a run that fails at once is reported by the
    // next check and does not use up the full minute.
    EXPECT_TRUE(waitUntil(
        [&] {
            // Reading removes the text from the process's buffer, so the pieces are collected in
            // err for the checks and messages that follow.
            err += second.readAllStandardError();
            return err.contains("another zorv-cli run keeps") ||
                   second.state() == QProcess::NotRunning;
        },
        60000))
        << err.constData();
    EXPECT_TRUE(err.contains("waiting")) << err.constData();
    // The waiting run may not have written anything yet: a backup here would mean it touched the
    // history without holding the lock.
    EXPECT_FALSE(QFileInfo::exists(QDir(history).filePath("gw1.cfg")));
    ::close(held);
    // Closing the sole descriptor released the lock, so the run can now go on and finish, with two
    // minutes allowed for it.
    EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 120000));
    err += second.readAllStandardError();
    EXPECT_EQ(second.exitCode(), 0) << err.constData();
    EXPECT_EQ(commitCount(history), 1);
}

// A gateway that never had a backup has none to keep.
TEST(FleetHistory, OnlyAGatewayWithABackupKeepsItsLastOne) {
    QTemporaryDir dir;
    SimulatedFleet fleet(2);
    ASSERT_EQ(fleet.ports.size(), 2);
    const ClosedPort closed;
    // Position 1, counted from zero, is gw2. gw1 stays reachable, so the run still makes a commit
    // whose message can be examined.
    ASSERT_TRUE(fleet.writeInventory(dir.filePath("fleet.yml"), {1}, closed.port()));
    const QString history = dir.filePath("history");
    const CliRun run =
        runCli({"get", "--inventory", "fleet.yml", "--out", "history", "--git"}, dir.path());
    EXPECT_EQ(run.code, 4) << run.err.constData();
    const QByteArray message = gitIn(history, {"log", "-1", "--format=%B"});
    EXPECT_TRUE(message.contains("\nNot read, no backup yet:\n  gw2 (6: ")) << message.constData();
    EXPECT_FALSE(message.contains("last backup kept")) << message.constData();
}

TEST(FleetHistory, GitMissingFromThePathIsAClearErrorBeforeAnyGatewayIsRead) {
    QTemporaryDir dir;
    const QByteArray path = qgetenv("PATH");
    // The command inherits this process's environment, so the change reaches it. The old value is
    // put back straight after the run, before the checks, because later tests need git.
    qputenv("PATH", dir.filePath("nowhere").toUtf8());
    // Nothing has to answer at this address. If the gateway were tried before git was looked for,
    // the run would end with a connection error instead of the message about git.
    const CliRun run = runCli({"get", "tcp:127.0.0.1:1", "--out", "history", "--git"}, dir.path());
    qputenv("PATH", path);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("--git needs the program git on the PATH")) << run.err.constData();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("history")));
}

TEST(DriftReport, EscapesEveryTextAndMasksSecretsWhateverTheRunShowed) {
    Result drifted;
    drifted.target = "<img src=x onerror=alert(1)>";
    drifted.changed = true;
    // The secrets are in clear, as a run that shows secrets would hand them over. The last line is
    // a context line that tries to close the block it is printed in and start a script.
    drifted.diff =
        "--- a (gateway)\n+++ b\n@@ -1,2 +1,2 @@\n-sip-password Clear-Text-1\n+sip-password "
        "Clear-Text-2\n </pre><script>alert(2)</script>\n";
    drifted.fields.insert(
        "sections", QJsonObject{{"voip", QJsonObject{{"compliant", false},
                                                     {"settings", QJsonArray{"sip.password"}}}}});
    // The same change as a run without --show-secrets prints it.
    Result masked = drifted;
    masked.target = "masked";
    masked.diff =
        "--- a (gateway)\n+++ b\n@@ -1,2 +1,2 @@\n-sip-password <secret>\n+sip-password "
        "<secret, changed>\n";
    Result unread;
    unread.target = "gw&co";
    // The text before the newline is the cause, which the page must show; what follows is detail,
    // which it must leave out.
    unread.fail(6, "connection refused <by peer>\nzorv-cli: gw&co: tried 127.0.0.1:9");
    Result compliant;
    compliant.target = "aa-first-by-name";
    // The results go in as compliant, unread, drifted, masked, and the compliant one has the name
    // that sorts first. Neither keeping the input order nor sorting by name would give the order
    // expected below.
    const QByteArray page =
        driftReportHtml({compliant, unread, drifted, masked}, QDateTime::currentDateTimeUtc());
    QXmlStreamReader xml(page);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            EXPECT_NE(xml.name(), QLatin1String("script"));
            EXPECT_NE(xml.name(), QLatin1String("img"));
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_FALSE(page.contains("Clear-Text")) << page.constData();
    // A changed secret never shows as two identical lines, however the run printed it; the
    // gateway is what drifted, so its side says so.
    EXPECT_EQ(page.count("-sip-password &lt;secret, changed&gt;"), 2) << page.constData();
    // Each of the two drifted results contributes one such line, hence 2. The second input had its
    // changed mark on the plus line, so the page must move the mark to the gateway's side and not
    // merely copy it.
    EXPECT_EQ(page.count("+sip-password &lt;secret&gt;"), 2) << page.constData();
    EXPECT_FALSE(page.contains("+sip-password &lt;secret, changed&gt;")) << page.constData();
    // A failure's cause in one line, without its details.
    EXPECT_TRUE(page.contains("not read: connection refused &lt;by peer&gt;</td>"));
    EXPECT_FALSE(page.contains("tried 127.0.0.1:9"));
    EXPECT_TRUE(page.contains("gw&amp;co"));
    // The patches say which side is which.
    EXPECT_TRUE(page.contains("</code> what the gateway holds")) << page.constData();
    EXPECT_TRUE(page.contains("</code> what is intended")) << page.constData();
    // Drifted gateways lead, then the unread, then the compliant, each in the run's order.
    const qsizetype table = page.indexOf("<tbody>");
    // The search starts at the table body, so a name that occurs earlier in the page does not
    // count. A name that is not found gives -1, which either breaks the ascending order or, for
    // the first one, fails the comparison with the table's position.
    QList<qsizetype> rows;
    for (const QByteArray& name : {QByteArray("&lt;img"), QByteArray(">masked<"),
                                   QByteArray("gw&amp;co"), QByteArray("aa-first-by-name")}) {
        rows << page.indexOf(name, table);
    }
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()) && rows.first() > table)
        << page.mid(table).constData();
}

TEST(DriftReport, EachHunkNamesItsSection) {
    Result drifted;
    drifted.target = "gw";
    drifted.changed = true;
    // The title follows the second pair of @ signs in the hunk header. The page must keep the line
    // ranges as they are and set the title apart in its own element.
    drifted.diff =
        "--- gw (gateway)\n+++ gw.cfg\n@@ -20,3 +20,3 @@ Services\n service httpd\n-no service "
        "snmpd\n+service snmpd\n";
    const QByteArray page = driftReportHtml({drifted}, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(page.contains("@@ -20,3 +20,3 @@ <span class=\"section\">Services</span>"))
        << page.constData();
}

TEST(DriftSections, EachScriptLineBelongsToTheSectionOfItsBlock) {
    // The order of the lines matters, since many get their section from the block they stand in:
    // an exclamation mark counts as pc after the dhcp list and as wan after ether0.0. The last
    // word also decides for dial-peer lines, where pots goes to the voice ports and voip to voip.
    // The doubled spaces show that spacing does not hinder the match.
    const QList<std::pair<QByteArray, QByteArray>> lines = {
        {"dhcp-list 0 type server", "pc"},
        {"!", "pc"},
        {"interface ether0.0", "wan"},
        {"no ip address", "wan"},
        {"ppp pap sent-username id password pw", "wan"},
        {"!", "wan"},
        {"interface ether1.0", "pc"},
        {"ip dhcp-group 0", "pc"},
        {"dnshost  nameserver   10.0.0.1", "wan"},
        {"service-port httpd 80", "services"},
        {"no service ftpd", "services"},
        {"route 0.0.0.0 0.0.0.0 10.0.0.1", "wan"},
        {"auto-upgrade  url  http://fw", "auto_upgrade"},
        {"! VoIP configuration.", "voip"},
        {"voice service voip", "voip"},
        {"! Voice port configuration.", "voice_ports"},
        {"voice-port 0/0", "voice_ports"},
        {"! FXS", "voice_ports"},
        {"caller-id enable", "voice_ports"},
        {"dial-peer voice 0 pots", "voice_ports"},
        {"destination-pattern 1001", "voice_ports"},
        {"dial-peer voice 1000 voip", "voip"},
        {"gateway", "voip"},
        {"security password <secret> hash", "voip"},
        {"sip-ua", "voip"},
        {"sip-server 10.20.0.4", "voip"},
    };
    QList<QByteArray> script;
    QList<QByteArray> expected;
    for (const auto& [line, section] : lines) {
        script << line;
        expected << section;
    }
    EXPECT_EQ(scriptLineSections(script), expected);
    EXPECT_EQ(sectionTitle("voice_ports"), QByteArray("Voice ports and phone numbers"));
}

TEST(DriftSections, EverySettingBelongsToOneSection) {
    // The part before the first dot is not always the section's key: pppoe belongs to wan, and
    // h323, sip and mgcp all belong to voip.
    const QList<std::pair<const char*, const char*>> cases = {
        {"wan.type", "wan"},
        {"pppoe.password", "wan"},
        {"pc.mode", "pc"},
        {"voip.protocol", "voip"},
        {"h323.gatekeeper1", "voip"},
        {"sip.server2", "voip"},
        {"mgcp.agent1", "voip"},
        {"phone.0/1", "voice_ports"},
        {"service.ftp.port", "services"},
        {"upgrade.url", "auto_upgrade"},
    };
    for (const auto& [name, section] : cases) {
        EXPECT_EQ(sectionOfSetting(name), QByteArray(section)) << name;
    }
    QSet<QByteArray> keys;
    for (const DriftSection& s : driftSections()) {
        keys.insert(s.key);
    }
    // Goes through the whole table of settings, so a new setting whose section is not among those
    // of driftSections() fails here and is named in the message.
    for (const SettingInfo& s : settingNames()) {
        EXPECT_TRUE(keys.contains(sectionOfSetting(s.name))) << s.name.constData();
    }
    // a differs in value, c is missing on the second side and d on the first, so those three are
    // named. b is equal on both sides and is left out although its position differs.
    EXPECT_EQ(differingSettings({{"a", "1"}, {"b", "2"}, {"c", "3"}},
                                {{"b", "2"}, {"a", "9"}, {"d", "4"}}),
              QList<QByteArray>({"a", "c", "d"}));
}

TEST(CommandLine, TakesDriftAndGitWhereTheyBelong) {
    struct Case {
        QStringList args;
        bool ok;
    };
    // drift takes either one gateway with a file or an inventory with a folder of intended files,
    // and half of either form is refused. For get, --git goes with --out and is refused with -o or
    // with no destination.
    const Case cases[] = {
        {{"drift", "tcp:h", "golden.cfg"}, true},
        {{"drift", "--inventory", "f.yml", "--intended", "golden", "--html", "r.html"}, true},
        {{"get", "--inventory", "f.yml", "--out", "history", "--git"}, true},
        {{"drift", "tcp:h"}, false},
        {{"drift", "--inventory", "f.yml"}, false},
        {{"get", "tcp:h", "-o", "gw.cfg", "--git"}, false},
        {{"get", "tcp:h", "--git"}, false},
        {{"diff", "tcp:h", "gw.cfg", "--git"}, false},
        {{"get", "tcp:h", "--html", "r.html"}, false},
        {{"diff", "tcp:h", "gw.cfg", "--intended", "golden"}, false},
        {{"drift", "-i", "f.yml", "--intended", "golden", "--fix-dir", "fixes", "--history", "h"},
         true},
        {{"get", "tcp:h", "--fix-dir", "fixes"}, false},
        {{"apply", "tcp:h", "gw.cfg", "--history", "h"}, false},
        {{"keygen", "id.key"}, true},
        {{"keygen", "tcp:h", "id.key"}, false},
        {{"keygen"}, false},
        {{"reseal", "history", "--git", "--identity", "id.key"}, true},
        {{"reseal", "-i", "f.yml", "history"}, false},
        {{"lint", "gw.cfg", "--git"}, false},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so no option or error text left by an earlier parse can
        // influence the next.
        Options o;
        QString error;
        EXPECT_EQ(parseOptions(c.args, &o, &error) == ParseOutcome::Run, c.ok)
            << c.args.join(' ').toStdString() << ": " << error.toStdString();
    }
    Options o;
    QString error;
    ASSERT_EQ(parseOptions({"drift", "--inventory", "f.yml", "--intended", "golden"}, &o, &error),
              ParseOutcome::Run);
    // With an inventory there is no single file to compare with, so this field stays empty and the
    // folder arrives in its own field.
    EXPECT_TRUE(o.file.isEmpty());
    EXPECT_EQ(o.intendedDir, QStringLiteral("golden"));
}

// The page is checked before any gateway is read, and a page that cannot be written fails
// the run though every gateway complies.
TEST(DriftReport, ThePageIsCheckedFirstAndAFailedWriteFailsTheRun) {
    QTemporaryDir dir;
    SimulatedFleet fleet(1);
    ASSERT_EQ(fleet.ports.size(), 1);
    ASSERT_TRUE(fleet.writeInventory(dir.filePath("fleet.yml")));
    // The file is taken from the gateway itself and nothing changes afterwards, so the later
    // comparison finds no drift and its exit code can only come from the page.
    ASSERT_EQ(runCli({"get", "gw1", "-i", "fleet.yml", "-o", "gw1.cfg"}, dir.path()).code, 0);
    QDir(dir.path()).mkdir("page.html");
    const ClosedPort closed;
    const QString dead = QStringLiteral("tcp:127.0.0.1:%1").arg(closed.port());
    // The address has no listener, so an attempt to read it would leave a refused connection in
    // the error output. The absence of that text is what shows that the page was checked first.
    const CliRun folder = runCli({"drift", dead, "gw1.cfg", "--html", "page.html"}, dir.path());
    EXPECT_EQ(folder.code, 1) << folder.err.constData();
    EXPECT_TRUE(folder.err.contains("page.html is a folder")) << folder.err.constData();
    EXPECT_FALSE(folder.err.contains("refused the connection")) << folder.err.constData();
    // No file can be made in /proc: the check passes, the write fails.
    const CliRun unwritable =
        runCli({"drift", "gw1", "gw1.cfg", "-i", "fleet.yml", "--html", "/proc/self/page.html"},
               dir.path());
    // Compliance alone would give 0 and drift 2, so 1 sets the failed write apart from both.
    EXPECT_EQ(unwritable.code, 1) << unwritable.err.constData();
    EXPECT_TRUE(unwritable.err.contains("cannot write /proc/self/page.html"))
        << unwritable.err.constData();
}
