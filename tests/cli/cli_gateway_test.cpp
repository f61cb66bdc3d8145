/*
 * Runs zorv-cli commands against a simulated gateway and judges them from both ends: exit code,
 * output and files on one side, the gateway's configuration and the transcript of what it received
 * on the other. A case calls start() first, because the target addresses, the edited backup and
 * the window's save all need the running gateway. cli() then runs a command with the case's own
 * folder, where backups, logs and the transcript also lie. The window's Save serves as the
 * reference for the script that get prints. Two cases need no simulated gateway: one talks to the
 * tool through bare TCP servers, the other calls the failure wording directly.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "gateway/secret_mask.h"
#include "tests/cli/cli_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gateway_fixture.h"

using gwsim::GatewayConfig;

namespace {

// A gateway with a secret in every place a script can hold one.
GatewayConfig secretsEverywhere() {
    // The other secrets come from withPasswords(). The version is set because the header check of
    // the get case compares it word for word.
    GatewayConfig c = withPasswords();
    c.version = "3.1.0";
    c.pstnPassword = "pstn-secret-0";
    return c;
}

// The order counts: the get case takes the first three by position, so a new secret belongs at the
// end.
const QList<QByteArray> kSettingSecrets = {"ppp-secret-1", "upgrade-secret-2", "sip-secret-3",
                                           "gk-secret-4", "pstn-secret-0"};

// Leaves the script without its header, so that a file or output compares line by line with what
// went over the wire. "# model X\na\nb\n" becomes {"a", "b"}.
QList<QByteArray> scriptOf(const QByteArray& text) {
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith('#')) {
            lines << line;
        }
    }
    // split() leaves an empty piece after the final newline. Just that one is dropped, so a second
    // blank line at the end would still show up as a difference.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Compares for equality, not for missing bits: one extra right for the group, for others or for
// execution makes it false. Qt reports the rights of the owner and those of the current user
// separately, so both pairs stand here, and the test must run as the file's owner.
bool privateFile(const QString& path) {
    return QFileInfo(path).permissions() ==
           (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// GoogleTest builds a new fixture for each case, so a case starts its own gateway and may change
// its settings freely.
class CliTest : public GatewayTest {
protected:
    // The password and the transcript path replace whatever the caller put in the options, so a
    // case sets just the fault or delay it is about. The restart time is left as given; cases that
    // restart the gateway choose their own.
    void start(GatewayConfig config = GatewayConfig::sample(), gwsim::ServerOptions options = {}) {
        options.session.password = kLoginPassword;
        options.transcript = dir.filePath("transcript");
        startGateway(config, options);
    }

    // The port is read from the running gateway, so this needs start() first; the same holds for
    // serial().
    QString tcp() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(gateway->tcpPort()); }
    QString serial() const {
        return QStringLiteral("serial:") + QString::fromLocal8Bit(gateway->options().ptyPath);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The default password is the one start() gives the gateway. A case passes another to have the
    // login refused, or an empty one to run without a password.
    CliRun cli(const QStringList& arguments, const QByteArray& password = kLoginPassword) {
        return runCli(arguments, dir.path(), password);
    }

    // What the gateway was sent so far, as one text.
    QByteArray transcript() const { return readAll(dir.filePath("transcript")); }

    // The backup of the gateway, edited: each pair replaces a text.
    QString editedBackup(const QList<std::pair<QByteArray, QByteArray>>& edits) {
        // This is a real get: it leaves the unedited backup in gw.cfg beside edited.cfg, which
        // later checks use, and its login and read are already in the transcript when the case
        // runs its own command.
        const CliRun got = cli({"get", tcp(), "-o", path("gw.cfg")});
        EXPECT_EQ(got.code, 0) << got.err.constData();
        QByteArray text = readAll(path("gw.cfg"));
        for (const auto& [from, to] : edits) {
            // replace() does nothing when the text is absent, and the case would go on with an
            // unedited file; this check makes that visible. All occurrences of a text are
            // replaced, not just the first.
            EXPECT_TRUE(text.contains(from)) << from.constData();
            text.replace(from, to);
        }
        QFile file(path("edited.cfg"));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        // The file is flushed and closed as it goes out of scope here, before a caller hands the
        // path to a command.
        return path("edited.cfg");
    }

    // The script the window's Save sends to the same gateway, taken from the wire.
    QList<QByteArray> windowSaveScript(bool serialLink) {
        // Logs in through the window and waits for its read to finish before pressing Save. The
        // flag is cleared before the login, or a value left from earlier would end the wait at
        // once.
        openLink(serialLink);
        readComplete = false;
        logIn("admin", kLoginPassword);
        EXPECT_TRUE(waitUntil([&] { return readComplete; }, 60000));
        QByteArray sent;
        // Hooked in after the read, so the bytes collected are those of the save and not the login
        // or the read. Incoming bytes are ignored.
        session().byteTap = [&](bool outgoing, const QByteArray& bytes) {
            if (outgoing) {
                sent += bytes;
            }
        };
        main().BB_Save.click();
        EXPECT_TRUE(waitUntil(
            [&] { return !boxes.shown.isEmpty() && boxes.shown.last().caption == "OK"; }));
        // The tap refers to a local variable, so it must be gone before this function returns.
        session().byteTap = nullptr;
        const QList<QByteArray> lines = sent.split('\r');
        const qsizetype start = lines.lastIndexOf("!START-TAG!");
        const qsizetype end = lines.lastIndexOf("!END-TAG!");
        EXPECT_GE(start, 0);
        EXPECT_GT(end, start);
        return lines.mid(start + 1, end - start - 1);
    }
};

// The parameter is true for the serial link and false for TCP.
class CliGetTest : public CliTest, public ::testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(CliGetTest, PrintsWhatTheWindowsSaveSendsForTheSameGateway) {
    const bool serialLink = GetParam();
    GatewayConfig config = secretsEverywhere();
    start(config);
    const QString target = serialLink ? serial() : tcp();
    const CliRun shown = cli({"get", target, "--show-secrets"});
    ASSERT_EQ(shown.code, 0) << shown.err.constData();
    const CliRun masked = cli({"get", target});
    ASSERT_EQ(masked.code, 0) << masked.err.constData();
    const CliRun written = cli({"get", target, "-o", path("gw.cfg")});
    ASSERT_EQ(written.code, 0) << written.err.constData();

    // The third line tells when the gateway was read, so just its beginning can be compared.
    const QList<QByteArray> header = shown.out.split('\n').mid(0, 3);
    EXPECT_EQ(header[0], QByteArray("# model ZV-200"));
    EXPECT_EQ(header[1], QByteArray("# version 3.1.0"));
    EXPECT_TRUE(header[2].startsWith("# read 20")) << header[2].constData();
    EXPECT_FALSE(shown.out.contains('\r'));

    const QList<QByteArray> window = windowSaveScript(serialLink);
    ASSERT_FALSE(window.isEmpty());
    // The three forms of get are held against the same window script. The masked one is expected
    // to equal the window's lines after masking, so a line changed without need fails as well as a
    // secret left standing.
    EXPECT_EQ(scriptOf(shown.out), window);
    EXPECT_EQ(scriptOf(masked.out), maskSecretLines(window));
    EXPECT_EQ(scriptOf(readAll(path("gw.cfg"))), window);
    EXPECT_TRUE(privateFile(path("gw.cfg")));
    EXPECT_TRUE(written.out.isEmpty());
    // Nothing but what was asked for is written where the program runs.
    EXPECT_FALSE(QFileInfo::exists(path("language.cfg")));
    // Just the PPP, upgrade and SIP secrets are looked for here. The case that follows the
    // gatekeeper password through files sets the H323 protocol first.
    for (const QByteArray& secret : kSettingSecrets.mid(0, 3)) {
        EXPECT_TRUE(shown.out.contains(secret)) << secret.constData();
        EXPECT_FALSE(masked.out.contains(secret)) << secret.constData();
    }
}

// The names end in Tcp or Serial instead of a bare index, which tells at once which link failed.
INSTANTIATE_TEST_SUITE_P(Links, CliGetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

TEST_F(CliTest, TheGatewaysOwnBackupMakesNoDiffAndNoSave) {
    start();
    // With no edits the file is the gateway's own backup, so a difference found below would come
    // from reading or comparing, not from the file.
    const QString file = editedBackup({});
    const CliRun diff = cli({"diff", tcp(), file});
    EXPECT_EQ(diff.code, 0) << diff.err.constData();
    EXPECT_TRUE(diff.out.isEmpty());
    const CliRun apply = cli({"apply", tcp(), file, "--format", "json"});
    EXPECT_EQ(apply.code, 0) << apply.err.constData();
    ASSERT_EQ(apply.json().size(), 1);
    EXPECT_FALSE(apply.json()[0]["changed"].toBool());
    EXPECT_TRUE(apply.json()[0]["ok"].toBool());
    // The transcript is not empty even here, since logging in and reading send commands too.
    // "write-system" is the mark of a save, and its absence is what shows that nothing was
    // written.
    EXPECT_FALSE(transcript().contains("write-system"));
}

TEST_F(CliTest, DiffShowsAnEditedFileWithTheChangedSecretMasked) {
    GatewayConfig config = GatewayConfig::sample();
    config.gkPassword = "gk-secret-4";
    start(config);
    const QString file =
        editedBackup({{"h323-id zorv-gw", "h323-id edited-gw"},
                      {"security password gk-secret-4", "security password gk-new-5"}});
    const CliRun diff = cli({"diff", tcp(), file});
    // Exit code 2 says that differences were found, which is no failure; equal settings end with
    // 0.
    EXPECT_EQ(diff.code, 2) << diff.err.constData();
    EXPECT_TRUE(diff.out.startsWith("--- " + tcp().toLatin1() + " (gateway)\n+++ "));
    // Both old lines come before both new ones, as the edited lines are neighbours. A changed
    // password would look the same on both sides once masked, so the new line carries "changed" to
    // explain why it is listed.
    EXPECT_TRUE(
        diff.out.contains("\n-h323-id zorv-gw\n-security password <secret> hash\n"
                          "+h323-id edited-gw\n+security password <secret, changed> hash\n"))
        << diff.out.constData();
    EXPECT_FALSE(diff.out.contains("gk-secret-4"));
    EXPECT_FALSE(diff.out.contains("gk-new-5"));
}

TEST_F(CliTest, ADryRunShowsTheChangesAndSendsNothing) {
    start();
    const QString file = editedBackup({{"h323-id zorv-gw", "h323-id edited-gw"}});
    const CliRun apply = cli({"apply", tcp(), file, "--dry-run"});
    // A dry run ends like diff: 2 when there is something to change.
    EXPECT_EQ(apply.code, 2) << apply.err.constData();
    EXPECT_TRUE(apply.out.contains("+h323-id edited-gw"));
    const CliRun set = cli({"set", tcp(), "h323.id=other", "--dry-run", "--format", "json"});
    EXPECT_EQ(set.code, 2) << set.err.constData();
    ASSERT_EQ(set.json().size(), 1);
    EXPECT_TRUE(set.json()[0]["changed"].toBool());
    EXPECT_TRUE(set.json()[0]["after"].toString().contains(QLatin1String("h323-id other")));
    EXPECT_TRUE(set.json()[0]["before"].toString().contains(QLatin1String("h323-id zorv-gw")));
    // What text mode says on standard error comes with the object.
    EXPECT_EQ(
        set.json()[0]["notes"].toArray(),
        QJsonArray({QStringLiteral("changes: h323.id"), QStringLiteral("dry run; nothing sent")}));
    EXPECT_FALSE(transcript().contains("write-system"));
    // start() was given the sample, so equality with a fresh sample shows that neither the apply
    // nor the set touched the gateway.
    EXPECT_TRUE(gateway->config() == GatewayConfig::sample());
}

TEST_F(CliTest, ApplyBacksUpSavesAndVerifies) {
    GatewayConfig config = GatewayConfig::sample();
    config.gkPassword = "gk-secret-4";
    start(config);
    const QString file =
        editedBackup({{"h323-id zorv-gw", "h323-id edited-gw"},
                      {"security password gk-secret-4", "security password gk-new-5"},
                      {"service-port httpd 80", "service-port httpd 8080"}});
    const CliRun apply =
        cli({"apply", tcp(), file, "--backup-dir", path("backups"), "--format", "json"});
    ASSERT_EQ(apply.code, 0) << apply.err.constData();
    EXPECT_EQ(gateway->config().h323Id, QByteArray("edited-gw"));
    EXPECT_EQ(gateway->config().gkPassword, QByteArray("gk-new-5"));
    // Index 1 is the web server's entry, and index 0 the FTP one that the set case switches on.
    EXPECT_EQ(gateway->config().services[1].port, QByteArray("8080"));
    ASSERT_EQ(apply.json().size(), 1);
    const QJsonObject r = apply.json()[0];
    EXPECT_TRUE(r["ok"].toBool());
    EXPECT_TRUE(r["changed"].toBool());
    // The key has to be there with a null value: a key missing from a QJsonObject reads as
    // undefined, for which isNull() is false.
    EXPECT_TRUE(r["error"].isNull());
    const QString backup = r["backup"].toString();
    ASSERT_TRUE(backup.startsWith(path("backups"))) << backup.toStdString();
    EXPECT_TRUE(privateFile(backup));
    // A backup restores: it holds the old values with their secrets.
    const QByteArray kept = readAll(backup);
    // The newlines on both sides make this match the whole line, not a part of a longer one.
    EXPECT_TRUE(kept.contains("\nh323-id zorv-gw\n"));
    EXPECT_TRUE(kept.contains("\nsecurity password gk-secret-4 hash\n"));
    // The old and the new password both begin with "gk-", so one search covers both.
    EXPECT_FALSE(r["diff"].toString().contains(QLatin1String("gk-")));

    // The backup goes back through the same apply command. The whole configuration is compared
    // afterwards, so a side effect of either save would show.
    const CliRun restore = cli({"apply", tcp(), backup});
    ASSERT_EQ(restore.code, 0) << restore.err.constData();
    EXPECT_TRUE(gateway->config() == config);
}

TEST_F(CliTest, SetChangesNamedSettingsAndVerifies) {
    start();
    const CliRun set = cli(
        {"set", tcp(), "h323.id=set-gw", "phone.0/1=2222", "service.ftp=on", "wan.dns=10.0.0.53"});
    ASSERT_EQ(set.code, 0) << set.err.constData();
    EXPECT_TRUE(set.err.contains("saved and verified"));
    const GatewayConfig& c = gateway->config();
    EXPECT_EQ(c.h323Id, QByteArray("set-gw"));
    // Voice port 0/1 in the setting's name is the peer with number 1 in the gateway's
    // configuration.
    EXPECT_EQ(c.potsPeers.value(1).pattern, QByteArray("2222"));
    EXPECT_TRUE(c.services[0].on);
    EXPECT_EQ(c.nameServer, QByteArray("10.0.0.53"));
}

TEST_F(CliTest, WhatTheGatewayKeepsIsComparedWithWhatWasSent) {
    gwsim::ServerOptions faulty;
    faulty.session.corruptSave = true;
    start(GatewayConfig::sample(), faulty);
    const CliRun set = cli({"set", tcp(), "h323.id=set-gw", "--format", "json"});
    // Exit code 3 stands for a read-back that differs from what was sent, although the connection
    // and the save went through.
    EXPECT_EQ(set.code, 3) << set.err.constData();
    ASSERT_EQ(set.json().size(), 1);
    const QJsonObject r = set.json()[0];
    EXPECT_FALSE(r["ok"].toBool());
    EXPECT_EQ(r["error"].toObject()["code"].toInt(), 3);
    // The command set nothing but the H323 ID, so an added FTP line can come just from the
    // simulated fault.
    EXPECT_TRUE(r["verify_diff"].toString().contains(QLatin1String("+service ftpd")));
}

// A gateway that answers the script with an error and a failed end tag has not taken it: the
// run says what the gateway answered and ends with the verification's code, since the read
// back shows the old settings.
TEST_F(CliTest, ASaveTheGatewayRefusesIsReportedWithWhatItSaid) {
    gwsim::ServerOptions refusing;
    // The gateway turns the save down when the script has this line, so the setting below must be
    // exactly this ID.
    refusing.session.refuseSaveWhen = "h323-id refuse-me";
    start(GatewayConfig::sample(), refusing);
    const QByteArray before = gateway->config().h323Id;
    const CliRun set = cli({"set", tcp(), "h323.id=refuse-me", "--format", "json"});
    EXPECT_EQ(set.code, 3) << set.err.constData();
    EXPECT_TRUE(set.err.contains("the gateway answered the save with: % Error in line"))
        << set.err.constData();
    EXPECT_TRUE(set.err.contains("!END-TAG! failed, configuration unchanged"))
        << set.err.constData();
    ASSERT_EQ(set.json().size(), 1);
    EXPECT_FALSE(set.json()[0]["ok"].toBool());
    // Nothing was saved and nothing changed, as the read-back confirms.
    EXPECT_EQ(set.json()[0]["saved"], QJsonValue(false));
    EXPECT_FALSE(set.json()[0]["changed"].toBool());
    EXPECT_FALSE(set.json()[0]["restart_needed"].toBool());
    EXPECT_TRUE(set.err.contains("the gateway refused the save: it keeps its configuration"))
        << set.err.constData();
    EXPECT_EQ(gateway->config().h323Id, before);
}

TEST_F(CliTest, SettingsThatNoSaveWouldTakeAreRefusedBeforeAnythingIsSent) {
    start();
    // The edit puts an unknown line directly after a valid one, so the file is otherwise a proper
    // backup.
    const QString file = editedBackup({{"h323-id zorv-gw", "h323-id zorv-gw\nfrobnicate now"}});
    // Reported by its line in the file, header lines counted.
    const qsizetype number = readAll(file).split('\n').indexOf("frobnicate now") + 1;
    // indexOf() counts from 0 and the message from 1: found at index 11, the line is reported as
    // "edited.cfg:12".
    const QByteArray unplaced =
        "edited.cfg:" + QByteArray::number(number) + ": no setting takes: frobnicate now";
    const struct {
        QStringList args;
        QByteArray says;
    } cases[] = {
        {{"apply", tcp(), file}, unplaced},
        {{"set", tcp(), "voip.protocol=sip"}, "the save checks refuse the settings"},
        {{"set", tcp(), "phone.7/7=1"}, "no voice port 7/7"},
        {{"lint", file}, unplaced},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
    }
    // Checked once after all four commands, since the transcript covers the gateway's whole run.
    // Reads may stand in it, a save may not.
    EXPECT_FALSE(transcript().contains("write-system"));
    // gw.cfg is the unedited backup that editedBackup() left behind, so the same lint that refused
    // the edited file has to accept it.
    const CliRun clean = cli({"lint", path("gw.cfg")});
    EXPECT_EQ(clean.code, 0) << clean.err.constData();
    EXPECT_TRUE(clean.err.contains("gw.cfg: clean: every line is taken and the save checks pass"))
        << clean.err.constData();
}

TEST_F(CliTest, FailuresEndWithTheirExitCodes) {
    GatewayConfig refused = GatewayConfig::sample();
    // With this model the serial case below is turned away as "Access denied" although its
    // password is right.
    refused.model = "QX820";
    start(refused);
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString closedTarget = QStringLiteral("tcp:127.0.0.1:%1").arg(closed.port());
    // Accepts and never says a word.
    QTcpServer silent;
    // Port 0 lets the system pick a free one. The system completes the connection by itself, so
    // the tool does connect, and it is the silence afterwards that ends the run.
    silent.listen(QHostAddress::LocalHost, 0);
    const QString silentTarget = QStringLiteral("tcp:127.0.0.1:%1").arg(silent.serverPort());
    // The codes keep the causes apart: 5 when the gateway turns the login away, 6 when the
    // connection fails or goes silent, and 1 when the command cannot start for lack of a password.
    const struct {
        QStringList args;
        QByteArray password;
        int code;
        const char* says;
    } cases[] = {
        {{"get", tcp(), "-o", "gw.cfg"}, "wrong-password", 5, "login refused"},
        {{"get", serial()}, kLoginPassword, 5, "Access denied"},
        {{"get", closedTarget}, kLoginPassword, 6, "does not accept a connection"},
        {{"get", silentTarget, "--timeout", "1"}, kLoginPassword, 6, "sent nothing for 1 s"},
        {{"get", tcp()}, "", 1, "no password"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.args, c.password);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // The first case asked for this file and was refused at the login, so no empty or partial file
    // may remain.
    EXPECT_FALSE(QFileInfo::exists(path("gw.cfg")));
}

// Peers that are never silent and never finish a read: one sends a byte at a time, one sends
// lines no read takes, one floods them. The silence limit never ends them; the deadline ends
// the first two, the most a read may take the third, and each says so.
TEST_F(CliTest, ATargetThatKeepsTalkingEndsAtItsDeadlineOrItsVolume) {
    const QByteArray deadline =
        "no end within the deadline of 1 s while reading the gateway: the gateway kept sending "
        "without finishing (--deadline)";
    // Built from the driver's own limit, so the expected text follows when that limit changes.
    const QByteArray volume = "the gateway sent more than " +
                              QByteArray::number(GatewayDriver::kStepBytes / 1024) +
                              " KiB while reading the gateway, more than any configuration "
                              "takes (a flood)";
    // The peers differ in volume. The first sends about 20 bytes within its one-second deadline.
    // The second sends 140 bytes a tick, at most some 140,000 in that time, which must stay below
    // the volume limit. The third sends 14,000 bytes a tick and is given no deadline option, so
    // the volume has to end it.
    const struct {
        const char* name;
        QByteArray bytes;
        int everyMs;
        QStringList args;
        QByteArray says;
    } peers[] = {
        {"a byte at a time", "x", 50, {"--deadline", "1"}, deadline},
        {"lines no read takes",
         QByteArray("noise\r\n").repeated(20),
         1,
         {"--deadline", "1"},
         deadline},
        {"a flood of lines", QByteArray("noise\r\n").repeated(2000), 1, {}, volume},
    };
    for (const auto& p : peers) {
        SCOPED_TRACE(p.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // The sockets belong to the server, so the list holds plain pointers. The timer is
        // declared last and therefore destroyed first, before the list and the server that its
        // handler uses.
        QList<QTcpSocket*> accepted;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                accepted << socket;
            }
        });
        QTimer talk;
        QObject::connect(&talk, &QTimer::timeout, &server, [&] {
            for (QTcpSocket* socket : accepted) {
                // The tool closes its end while the timer may still tick, so a socket that is no
                // longer connected is skipped.
                if (socket->state() == QAbstractSocket::ConnectedState) {
                    socket->write(p.bytes);
                }
            }
        });
        talk.start(p.everyMs);
        // The silence limit of 60 s is far beyond the one-second deadline, so it cannot be what
        // ends the first two runs. The timer fires in this thread, which means the event loop has
        // to keep running while the command does.
        const CliRun run =
            cli(QStringList{"get", QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()),
                            "--timeout", "60"} +
                p.args);
        talk.stop();
        EXPECT_EQ(run.code, 6) << run.err.constData();
        EXPECT_TRUE(run.err.contains(p.says)) << run.err.constData();
        // One connection in total: a run that fails this way does not try the gateway a second
        // time.
        EXPECT_EQ(accepted.size(), 1);
    }
}

// The ways a connect fails read differently, and a local limit is no unreachable gateway.
TEST(CliFailures, EachConnectFailureHasItsOwnWordsAndExitCode) {
    using Reason = SessionFailure::Reason;
    // What the number means depends on the reason: 514 is a port for a refused connection, 5 is
    // seconds for a silent host or resolver, and 0 is given where the message has no number.
    const struct {
        Reason reason;
        int number;
        int code;
        const char* says;
    } cases[] = {
        {Reason::HostNotFound, 0, exitcode::NoConnection, "host gw.lan not found"},
        {Reason::ResolverSilent, 5, exitcode::NoConnection,
         "no name server answered for gw.lan within 5 s"},
        {Reason::ConnectionRefused, 514, exitcode::NoConnection,
         "gw.lan refused the connection on TCP port 514"},
        {Reason::HostSilent, 5, exitcode::NoConnection, "gw.lan did not answer within 5 s"},
        {Reason::OutOfDescriptors, 0, exitcode::Error, "gw.lan: out of file descriptors (EMFILE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Failure failure = failureOf({c.reason, "gw.lan", c.number, {}, {}});
        EXPECT_EQ(failure.code, c.code);
        EXPECT_TRUE(failure.message.contains(QLatin1String(c.says)))
            << failure.message.toStdString();
    }
}

TEST_F(CliTest, NoPasswordIsPrintedLoggedOrWrittenWhereItDoesNotBelong) {
    GatewayConfig config = secretsEverywhere();
    // The edits below need an H323 ID line and this password in the script, or editedBackup()
    // reports the missing text.
    config.protocol = GatewayConfig::Protocol::H323;
    config.gkPassword = "gk-secret-4";
    start(config);
    QList<CliRun> runs;
    // The runs are collected first and checked together, so all of them are searched for the same
    // full list of secrets.
    runs << cli({"get", tcp(), "--format", "json", "--session-log", path("get.log")});
    runs << cli({"get", tcp(), "--out", path("out")});
    const QString file =
        editedBackup({{"h323-id zorv-gw", "h323-id edited-gw"}, {"gk-secret-4", "gk-new-5"}});
    runs << cli({"diff", tcp(), file, "--format", "json"});
    runs << cli({"apply", tcp(), file, "--backup-dir", path("backups"), "--session-log",
                 path("apply.log")});
    // The new password is given on the command line itself, so this also covers a secret that the
    // gateway never held.
    runs << cli({"set", tcp(), "pppoe.password=ppp-new-6", "--dry-run", "--format", "json"});
    runs << cli({"status", tcp()});
    const QList<QByteArray> secrets = QList<QByteArray>{kLoginPassword, "gk-new-5", "ppp-new-6"}
                                      << kSettingSecrets;
    for (const CliRun& run : runs) {
        // The diff and the dry run find changes and end with 2, the others with 0.
        EXPECT_TRUE(run.code == 0 || run.code == 2) << run.err.constData();
        for (const QByteArray& secret : secrets) {
            EXPECT_FALSE(run.out.contains(secret)) << secret.constData() << run.out.constData();
            EXPECT_FALSE(run.err.contains(secret)) << secret.constData();
        }
    }
    // The first run was made before the apply, so it still has the old H323 ID.
    const QJsonObject got = runs[0].json().value(0);
    EXPECT_EQ(got["settings"].toObject()["pppoe.password"].toString(), QStringLiteral("<secret>"));
    EXPECT_EQ(got["settings"].toObject()["h323.id"].toString(), QStringLiteral("zorv-gw"));
    EXPECT_TRUE(got["script"].toString().contains(QLatin1String("password <secret>")));
    for (const QString& log : {path("get.log"), path("apply.log")}) {
        const QByteArray text = readAll(log);
        // The log writes a carriage return as a backslash and an r, hence the doubled backslash in
        // this text.
        EXPECT_TRUE(text.contains("> get-wan\\r")) << log.toStdString();
        EXPECT_TRUE(text.contains("start-login admin <secret>"));
        for (const QByteArray& secret : secrets) {
            EXPECT_FALSE(text.contains(secret))
                << secret.constData() << " in " << log.toStdString();
        }
    }
    // Files that restore a gateway hold its secrets, never the login password.
    QStringList files{path("gw.cfg"), QDir(path("out")).filePath(tcp().replace(':', '_') + ".cfg")};
    for (const QFileInfo& backup : QDir(path("backups")).entryInfoList(QDir::Files)) {
        files << backup.filePath();
    }
    ASSERT_EQ(files.size(), 3);
    for (const QString& f : files) {
        const QByteArray text = readAll(f);
        // All three files were read before the apply saved its change, so they hold the old
        // password and not gk-new-5.
        EXPECT_TRUE(text.contains("gk-secret-4")) << f.toStdString();
        EXPECT_FALSE(text.contains(kLoginPassword)) << f.toStdString();
        EXPECT_TRUE(privateFile(f)) << f.toStdString();
    }
}

TEST_F(CliTest, StatusPrintsTheWanAndGatekeeperStatus) {
    start();
    const CliRun status = cli({"status", tcp(), "--format", "json"});
    ASSERT_EQ(status.code, 0) << status.err.constData();
    const QString text = status.json().value(0)["status"].toString();
    EXPECT_TRUE(text.contains(QLatin1String("WAN interface ether0.0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Gatekeeper 1     : 192.168.10.5")))
        << text.toStdString();
}

TEST_F(CliTest, RestartAsksTheGatewayToRestart) {
    gwsim::ServerOptions options;
    // A minute of restart keeps the gateway down well past the check below; a short one could be
    // over before the connection is tried.
    options.rebootMs = 60000;
    start(GatewayConfig::sample(), options);
    const CliRun restart = cli({"restart", tcp()});
    ASSERT_EQ(restart.code, 0) << restart.err.constData();
    EXPECT_TRUE(transcript().contains("reboot-system\r"));
    // The restarting gateway takes no connection.
    EXPECT_TRUE(waitUntil([&] {
        // A new socket for each try, as the command may return a moment before the gateway stops
        // listening.
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, gateway->tcpPort());
        return !refused.waitForConnected(1000);
    }));
}

TEST_F(CliTest, RestartWaitsUntilTheGatewayCanBeReadAgain) {
    gwsim::ServerOptions options;
    // Long enough for the first try to find the gateway still down, which the log has to show
    // further on.
    options.rebootMs = 3000;
    start(GatewayConfig::sample(), options);
    // The gateway is tried at once and again until it is back, as after --restart: no fixed
    // wait holds the run up, and what answered before the restart went through is no answer.
    const CliRun restart = cli({"restart", tcp(), "--wait", "--format", "json", "--session-log",
                                dir.filePath("restart.log")});
    ASSERT_EQ(restart.code, 0) << restart.err.constData();
    // It was tried while it was still down.
    const QByteArray log = readAll(dir.filePath("restart.log"));
    // The inner search gives the place of the restart command, so a failure logged before it does
    // not count.
    EXPECT_TRUE(log.indexOf("[failure]", log.indexOf("reboot-system")) > 0) << log.constData();
    EXPECT_TRUE(restart.json().value(0)["ok"].toBool());
    const QByteArray sent = transcript();
    const qsizetype reboot = sent.indexOf("reboot-system\r");
    ASSERT_GE(reboot, 0);
    // A command that belongs to reading the settings, found after the restart, shows that the wait
    // ended with a real read and not with a mere connection.
    EXPECT_GT(sent.indexOf("get-dns-server\r", reboot), reboot) << "no read after the restart";
}

TEST_F(CliTest, TheTimeOutCountsSilenceNotTheWholeRead) {
    gwsim::ServerOptions slow;
    // Seven pauses of 0.3 s already make 2.1 s, more than the time-out of 2 s, while a single
    // pause stays far below it.
    slow.delayMs = 300;
    start(GatewayConfig::sample(), slow);
    // Every answer comes after a pause well inside the time-out; the read as a whole takes
    // longer than it.
    const CliRun run = cli({"get", tcp(), "--timeout", "2", "--format", "json"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_GT(run.json().value(0)["seconds"].toDouble(), 2.0);
}

namespace {

// A secret given back as the mask zorv-cli prints, on each path `set` takes settings by.
struct MaskedSetting {
    // Becomes the end of the test's name, so it may hold just letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    QByteArray mask;
    bool fromFile;  // --settings-file rather than the command line
};

// The mask with blanks around it is tried from a file, where they are part of the line.
const MaskedSetting kMaskedSettings[] = {
    {"mask_on_the_command_line", "<secret>", false},
    {"changed_mask_on_the_command_line", "<secret, changed>", false},
    {"mask_in_a_settings_file", "<secret>", true},
    {"mask_with_blanks_in_a_settings_file", " <secret> ", true},
};

class CliMaskTest : public CliTest, public ::testing::WithParamInterface<MaskedSetting> {
protected:
    // The H323 ID is set along with the mask, so the run has a real change to save. Its value then
    // tells whether the rest of the command took effect or was held back with the mask.
    CliRun setWithMask(const QByteArray& name) {
        const QByteArray assignment = name + "=" + GetParam().mask;
        if (!GetParam().fromFile) {
            return cli({"set", tcp(), QString::fromLatin1(assignment), "h323.id=mask-gw"});
        }
        QFile file(path("settings"));
        file.open(QIODevice::WriteOnly);
        file.write(assignment + "\nh323.id=mask-gw\n");
        // Closed by hand because the object is still in scope when the command runs, and unflushed
        // text would be missing from the file.
        file.close();
        return cli({"set", tcp(), "--settings-file", path("settings")});
    }
};

}  // namespace

TEST_P(CliMaskTest, AMaskKeepsTheGatewaysSecret) {
    GatewayConfig config = GatewayConfig::sample();
    config.gkPassword = "gk-secret-4";
    start(config);
    const CliRun set = setWithMask("h323.password");
    ASSERT_EQ(set.code, 0) << set.err.constData();
    // The message quotes the mask without the blanks around it, hence trimmed().
    EXPECT_TRUE(set.err.contains("h323.password: " + GetParam().mask.trimmed() +
                                 " is a mask, not a password: the gateway's own is kept"))
        << set.err.constData();
    EXPECT_EQ(gateway->config().h323Id, QByteArray("mask-gw"));
    EXPECT_EQ(gateway->config().gkPassword, QByteArray("gk-secret-4"));
    // The closing bracket is left out so that the search finds both "<secret>" and "<secret,
    // changed>".
    EXPECT_FALSE(transcript().contains("<secret"));
}

TEST_P(CliMaskTest, AMaskWithNoSecretToKeepIsRefusedAndNothingIsSent) {
    GatewayConfig config = GatewayConfig::sample();
    // The upgrade settings are filled in except for the password, so the mask stands for a secret
    // that does not exist.
    config.upgradeOn = true;
    config.upgradeId = "upid";
    config.upgradeUrl = "http://10.0.0.8/fw";
    config.upgradePassword.clear();
    start(config);
    const CliRun set = setWithMask("upgrade.password");
    EXPECT_EQ(set.code, 1) << set.err.constData();
    EXPECT_TRUE(set.err.contains("upgrade.password: " + GetParam().mask.trimmed() +
                                 " is a mask, not a password, and the gateway has none to keep"))
        << set.err.constData();
    EXPECT_TRUE(set.err.contains("nothing was sent"));
    EXPECT_FALSE(transcript().contains("write-system"));
    // The new H323 ID would have been acceptable by itself, but one refused setting holds back the
    // whole command.
    EXPECT_TRUE(gateway->config() == config);
}

// Both mask cases run for all four entries, eight tests in all, named after the entry they use.
INSTANTIATE_TEST_SUITE_P(Paths, CliMaskTest, ::testing::ValuesIn(kMaskedSettings),
                         [](const auto& info) { return std::string(info.param.name); });
