/*
 * Takes backups whose passwords are sealed to a list of recipients and checks who can use them
 * afterwards. The fixture supplies a gateway, the identities of Alice and Bob, and a history
 * folder naming both as recipients; the backup tests first run get --out into that folder, then
 * change one thing: the gateway, the machine, the identity or the recipients. Results are read
 * from exit codes and messages, from the file and its git history, and from the transcript, which
 * shows whether the gateway was spoken to.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "cli/output_paths.h"
#include "configuration/sealed_secrets.h"
#include "tests/cli/cli_support.h"
#include "tests/cli/history_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gateway_fixture.h"

using gwsim::GatewayConfig;

namespace {

// The values searched for in files and git output, where they must not appear, and in get
// --show-secrets after a restore, where all three must.
const QList<QByteArray> kSecrets = {"ppp-secret-1", "upgrade-secret-2", "sip-secret-3"};

// A plain byte search, so it works on a backup file and on a git patch alike; one secret found is
// enough.
bool holdsASecret(const QByteArray& text) {
    for (const QByteArray& secret : kSecrets) {
        if (text.contains(secret)) {
            return true;
        }
    }
    return false;
}

// zorv-cli against an in-process gateway with three passwords, with a state folder (and so a
// check key) of the test's own, and two identities whose recipients a backup folder names.
class SealedBackupTest : public GatewayTest {
protected:
    // The variables belong to the whole test process, so they are saved before being changed.
    // ZORV_IDENTITY is then removed, otherwise a run meant to have no identity could pick one up
    // from the shell that started the tests.
    void SetUp() override {
        GatewayTest::SetUp();
        m_state = qgetenv("XDG_STATE_HOME");
        // qgetenv gives an empty array both for an unset variable and for an empty one; the flag
        // keeps the two apart for restore().
        m_hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        m_identity = qgetenv("ZORV_IDENTITY");
        m_hadIdentity = qEnvironmentVariableIsSet("ZORV_IDENTITY");
        qunsetenv("ZORV_IDENTITY");
        useMachine("state");
        gwsim::ServerOptions options;
        options.session.password = kLoginPassword;
        options.transcript = dir.filePath("transcript");
        startGateway(withPasswords(), options);
        target = QStringLiteral("tcp:127.0.0.1:%1").arg(gateway->tcpPort());
        // The order matters: keygen prints the recipient on standard output, so recipients[0] is
        // Alice's and recipients[1] is Bob's, as later tests assume.
        for (const char* name : {"alice.key", "bob.key"}) {
            const CliRun made = cli({"keygen", path(name)});
            ASSERT_EQ(made.code, 0) << made.err.constData();
            recipients << made.out.trimmed();
        }
        QDir().mkpath(path("history"));
        // With both recipients listed, either identity alone opens what is sealed in this folder.
        ASSERT_TRUE(writeFile(path("history/.zorv-recipients"),
                              "# the backup team\n" + recipients.join('\n') + "\n"));
    }
    // GoogleTest calls this even after a failed ASSERT in SetUp or in the test, so the environment
    // is put back in those cases too.
    void TearDown() override {
        restore("XDG_STATE_HOME", m_state, m_hadState);
        restore("ZORV_IDENTITY", m_identity, m_hadIdentity);
        GatewayTest::TearDown();
    }

    // A machine of its own: another state folder, so another check key.
    void useMachine(const QString& name) {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(name)));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Asks the program's own function for the name, so the tests do not repeat the rule that turns
    // a target into a file name. The file exists only after a get --out.
    QString backupFile() const { return outputFileOf(path("history"), target); }
    CliRun cli(const QStringList& arguments) { return runCli(arguments, dir.path()); }
    // Grows with the traffic, so an unchanged size between two moments means that nothing was sent
    // in between.
    QByteArray transcript() const { return readAll(dir.filePath("transcript")); }

    QString target;
    QList<QByteArray> recipients;

private:
    static void restore(const char* name, const QByteArray& value, bool had) {
        if (had) {
            qputenv(name, value);
        } else {
            // Setting an empty value instead would leave the variable present where it was absent
            // before.
            qunsetenv(name);
        }
    }
    QByteArray m_state;
    bool m_hadState = false;
    QByteArray m_identity;
    bool m_hadIdentity = false;
};

TEST_F(SealedBackupTest, KeygenWritesAPrivateIdentityAndNeverReplacesOne) {
    EXPECT_TRUE(recipients[0].startsWith("zorv-recipient:"));
    EXPECT_NE(recipients[0], recipients[1]);
    // Qt reports the owner's rights and the current user's rights as separate flags, so mode 0600
    // reads as these four. The comparison is exact: any right for group or others would fail it.
    EXPECT_EQ(QFileInfo(path("alice.key")).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const QByteArray before = readAll(path("alice.key"));
    const CliRun again = cli({"keygen", path("alice.key")});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("never replaces")) << again.err.constData();
    EXPECT_EQ(readAll(path("alice.key")), before);
}

// The no-churn promise, with the identity and without it (the check key of the machine that
// sealed tells an unchanged secret).
TEST_F(SealedBackupTest, AnUnchangedGatewayLeavesItsSealedBackupByteForByte) {
    const CliRun first = cli({"get", target, "--out", path("history"), "--git"});
    ASSERT_EQ(first.code, 0) << first.err.constData();
    const QString written = backupFile();
    ASSERT_TRUE(QFileInfo::exists(written)) << first.err.constData();
    const QByteArray sealed = readAll(written);
    EXPECT_FALSE(holdsASecret(sealed)) << sealed.constData();
    EXPECT_TRUE(sealed.contains("\nsip-password <sealed:")) << sealed.constData();
    EXPECT_TRUE(sealed.contains("password <sealed:"));
    // The patches of all branches are searched, so a secret committed once and removed later would
    // be found as well.
    EXPECT_FALSE(holdsASecret(gitIn(path("history"), {"log", "-p", "--all"})));
    const FileState kept = fileState(written);

    // Without an identity, with Bob's, and without again: the last run shows that the one holding
    // an identity left the file and the check key usable as before.
    const QStringList identities[] = {{}, {"--identity", path("bob.key")}, {}};
    for (const QStringList& identity : identities) {
        const CliRun again =
            cli(QStringList{"get", target, "--out", path("history"), "--git"} + identity);
        ASSERT_EQ(again.code, 0) << again.err.constData();
        EXPECT_TRUE(again.err.contains("unchanged")) << again.err.constData();
        EXPECT_TRUE(fileState(written) == kept);
    }
    // Four runs so far and only the first made a commit.
    EXPECT_EQ(commitCount(path("history")), 1);

    // A changed secret is sealed anew and named, never shown.
    const CliRun changed =
        cli({"set", target, "sip.password=sip-secret-9", "sip.server1=10.2.0.9"});
    ASSERT_EQ(changed.code, 0) << changed.err.constData();
    const CliRun after = cli({"get", target, "--out", path("history"), "--git"});
    ASSERT_EQ(after.code, 0) << after.err.constData();
    EXPECT_EQ(commitCount(path("history")), 2);
    const QByteArray message = gitIn(path("history"), {"log", "-1", "--format=%B"});
    // Both settings changed in one set. The server is named like any setting, while the password
    // carries the marker that tells a real change from a mere new sealing.
    EXPECT_TRUE(message.contains("sip.server1, sip.password <secret, changed>"))
        << message.constData();
    // The new password is not in kSecrets, so holdsASecret would miss it; it is looked for by
    // itself.
    EXPECT_FALSE(readAll(written).contains("sip-secret-9"));

    // Another machine without the identity cannot tell: it says so and seals anew.
    useMachine("elsewhere");
    const CliRun elsewhere = cli({"get", target, "--out", path("history"), "--git"});
    ASSERT_EQ(elsewhere.code, 0) << elsewhere.err.constData();
    EXPECT_TRUE(elsewhere.err.contains("tells whether it changed")) << elsewhere.err.constData();
    // The gateway has not changed since the last backup, yet there is a new commit, whose message
    // must not claim a changed password.
    EXPECT_TRUE(gitIn(path("history"), {"log", "-1", "--format=%B"})
                    .contains("<secret, sealed anew: unknown whether changed>"));
}

TEST_F(SealedBackupTest, ASealedBackupRestoresTheGatewayWithTheIdentityOnly) {
    const CliRun backup = cli({"get", target, "--out", path("history")});
    ASSERT_EQ(backup.code, 0) << backup.err.constData();
    const QString file = backupFile();
    // Moves the gateway away from the backup, so that the restore below has something to put back:
    // two passwords and a service that the backup holds as off.
    const CliRun changed = cli(
        {"set", target, "sip.password=sip-secret-9", "upgrade.password=up-9", "service.ftp=on"});
    ASSERT_EQ(changed.code, 0) << changed.err.constData();

    // Without the identity, or with one it is not sealed to: refused before a connection
    // is made, so nothing at all reaches the gateway.
    const qsizetype sentBefore = transcript().size();
    const Identity stranger = Identity::generate();
    ASSERT_TRUE(writeFile(path("stranger.key"), identityFileText(stranger)));
    ::chmod(QFile::encodeName(path("stranger.key")).constData(), 0600);
    // Four refusals in all: no identity and a stranger's, each with a plain apply and with
    // --merge.
    for (const QStringList& identity :
         {QStringList{}, QStringList{"--identity", path("stranger.key")}}) {
        for (const QStringList& how : {QStringList{}, QStringList{"--merge"}}) {
            const CliRun refused = cli(QStringList{"apply", target, file} + how + identity);
            EXPECT_EQ(refused.code, 1) << refused.err.constData();
            EXPECT_TRUE(refused.err.contains("never sent as a password"))
                << refused.err.constData();
        }
    }
    EXPECT_EQ(transcript().size(), sentBefore) << "the gateway heard nothing";

    const CliRun restored = cli({"apply", target, file, "--identity", path("alice.key")});
    ASSERT_EQ(restored.code, 0) << restored.err.constData();
    // Proves the check above it: had the transcript not been written as commands are sent, an
    // equal size would have meant nothing.
    EXPECT_GT(transcript().size(), sentBefore) << "the transcript follows what is sent";
    const CliRun read = cli({"get", target, "--show-secrets"});
    ASSERT_EQ(read.code, 0);
    for (const QByteArray& secret : kSecrets) {
        EXPECT_TRUE(read.out.contains(secret)) << secret.constData();
    }
    EXPECT_TRUE(read.out.contains("no service ftpd"));
    // Alice's identity restored the gateway and Bob's compares it with the same file, so the one
    // backup opens for both. Exit code 0 means no difference.
    const CliRun same = cli({"diff", target, file, "--identity", path("bob.key")});
    EXPECT_EQ(same.code, 0) << same.out.constData() << same.err.constData();
    // The check stands in for the identity in a comparison on the machine that sealed.
    const CliRun checked = cli({"diff", target, file});
    EXPECT_EQ(checked.code, 0) << checked.out.constData() << checked.err.constData();
}

TEST_F(SealedBackupTest, ASealedValueGivenToSetIsOpenedOrRefused) {
    const CliRun backup = cli({"get", target, "--out", path("history")});
    ASSERT_EQ(backup.code, 0) << backup.err.constData();
    QByteArray sealed;
    for (const QByteArray& line : readAll(backupFile()).split('\n')) {
        if (line.startsWith("sip-password ")) {
            // 13 is the length of "sip-password " with its space, which leaves the sealed value
            // alone.
            sealed = line.mid(13);
        }
    }
    ASSERT_TRUE(sealed.startsWith("<sealed:"));
    // Replaces the password on the gateway first; otherwise finding sip-secret-3 at the end could
    // mean that set had done nothing.
    ASSERT_TRUE(cli({"set", target, "sip.password=other-5"}).code == 0);
    const qsizetype sentBefore = transcript().size();
    ASSERT_TRUE(writeFile(path("settings"), "sip.password=" + sealed + "\n"));
    const CliRun refused = cli({"set", target, "--settings-file", path("settings")});
    EXPECT_EQ(refused.code, 1) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("sip.password: sealed; no identity"))
        << refused.err.constData();
    EXPECT_EQ(transcript().size(), sentBefore);
    const CliRun opened =
        cli({"set", target, "--settings-file", path("settings"), "--identity", path("alice.key")});
    ASSERT_EQ(opened.code, 0) << opened.err.constData();
    EXPECT_TRUE(cli({"get", target, "--show-secrets"}).out.contains("sip-password sip-secret-3"));
    // Covers every command of this test: the sealed text was opened before sending and never went
    // out as a password itself.
    EXPECT_FALSE(transcript().contains("<sealed:"));
}

TEST_F(SealedBackupTest, LintSaysWhichLinesAreSealedAndWhetherTheIdentityOpensThem) {
    const CliRun backup = cli({"get", target, "--out", path("history")});
    ASSERT_EQ(backup.code, 0) << backup.err.constData();
    const QString file = backupFile();
    const Identity stranger = Identity::generate();
    ASSERT_TRUE(writeFile(path("stranger.key"), identityFileText(stranger)));
    ::chmod(QFile::encodeName(path("stranger.key")).constData(), 0600);
    // Having no identity is no error, since lint can still tell that a line is sealed; an identity
    // that was given and does not fit is one, with exit code 1.
    const struct {
        const char* name;
        QStringList identity;
        int code;
        const char* says;
    } cases[] = {
        {"no identity", {}, 0, "sip.password sealed; no identity to open it"},
        {"a recipient's",
         {"--identity", path("alice.key")},
         0,
         "sip.password sealed; the identity opens it"},
        {"a stranger's",
         {"--identity", path("stranger.key")},
         1,
         "sip.password sealed; the identity is not one of its recipients"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun lint = cli(QStringList{"lint", file} + c.identity);
        EXPECT_EQ(lint.code, c.code) << lint.err.constData();
        EXPECT_TRUE(lint.err.contains(c.says)) << lint.err.constData();
        // Counts the word anywhere on standard error, so any further message that uses it changes
        // the number.
        EXPECT_EQ(lint.err.count("sealed"), 4) << "each sealed line once: " << lint.err.constData();
    }
    QByteArray damaged = readAll(file);
    // Four more characters after the prefix spoil the value but keep the shape of the line, so
    // lint still takes it for a sealed one and has to find the damage inside.
    damaged.replace("sip-password <sealed:", "sip-password <sealed:AAAA");
    ASSERT_TRUE(writeFile(path("damaged.cfg"), damaged));
    // Alice is a true recipient, so the error comes from the damage and not from a wrong identity.
    const CliRun lint = cli({"lint", path("damaged.cfg"), "--identity", path("alice.key")});
    EXPECT_EQ(lint.code, 1);
    EXPECT_TRUE(lint.err.contains("cut, altered")) << lint.err.constData();
}

TEST_F(SealedBackupTest, ResealRotatesEveryFileInOneCommit) {
    const CliRun backup = cli({"get", target, "--out", path("history"), "--git"});
    ASSERT_EQ(backup.code, 0) << backup.err.constData();
    const QString file = backupFile();
    // Alice leaves; only Bob's recipient stays.
    ASSERT_TRUE(writeFile(path("history/.zorv-recipients"), recipients[1] + "\n"));
    const QByteArray before = readAll(file);
    // Resealing has to open the old values before sealing them to the new list. Without an
    // identity it fails, and the file must stay as it was.
    const CliRun without = cli({"reseal", path("history"), "--git"});
    EXPECT_EQ(without.code, 1);
    EXPECT_TRUE(without.err.contains("nothing was resealed")) << without.err.constData();
    EXPECT_EQ(readAll(file), before);

    // Alice can still do this although she is off the list: the file on disk was sealed to both,
    // and only the new one shuts her out.
    const CliRun resealed =
        cli({"reseal", path("history"), "--git", "--identity", path("alice.key")});
    ASSERT_EQ(resealed.code, 0) << resealed.err.constData();
    EXPECT_EQ(commitCount(path("history")), 2);
    EXPECT_TRUE(gitIn(path("history"), {"log", "-1", "--format=%s"}).startsWith("Reseal: 1 files"));
    EXPECT_FALSE(holdsASecret(readAll(file)));
    // The same exit code that lint gives a stranger; Bob, the one recipient left, gets 0.
    const CliRun alice = cli({"lint", file, "--identity", path("alice.key")});
    EXPECT_EQ(alice.code, 1) << alice.err.constData();
    const CliRun bob = cli({"lint", file, "--identity", path("bob.key")});
    EXPECT_EQ(bob.code, 0) << bob.err.constData();
    // Done once, it is done: no second commit.
    const CliRun again = cli({"reseal", path("history"), "--git", "--identity", path("bob.key")});
    // This run uses Bob's identity, as Alice's no longer opens the file. The count stays at two:
    // the backup and the first reseal.
    ASSERT_EQ(again.code, 0) << again.err.constData();
    EXPECT_EQ(commitCount(path("history")), 2);
}

}  // namespace
