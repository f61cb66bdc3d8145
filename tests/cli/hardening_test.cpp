#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include "tests/cli/cli_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gateway_fixture.h"

using gwsim::GatewayConfig;

namespace {

class HardeningTest : public GatewayTest {
protected:
    void start(GatewayConfig config = GatewayConfig::sample()) {
        gwsim::ServerOptions options;
        options.session.password = kLoginPassword;
        options.transcript = dir.filePath("transcript");
        startGateway(config, options);
    }
    QString tcp() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(gateway->tcpPort()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    CliRun cli(const QStringList& arguments, const QByteArray& password = kLoginPassword) {
        return runCli(arguments, dir.path(), password);
    }
    QByteArray transcript() const { return readAll(dir.filePath("transcript")); }
};

}  // namespace

namespace {

// A child whose limit on open files, soft and hard, is `count`: zorv-cli cannot raise it.
std::function<void()> openFilesAtMost(int count) {
    return [count] {
        const rlimit limit{static_cast<rlim_t>(count), static_cast<rlim_t>(count)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
}

}  // namespace

// Too few file descriptors for a target's link is said as such, never as a dead gateway:
// limits from a handful up, so that one of them runs out exactly at the start of the target,
// wherever zorv-cli's own descriptors end.
TEST_F(HardeningTest, RunningOutOfFileDescriptorsIsReportedAsSuch) {
    start();
    bool emfileSeen = false;
    for (int limit = 4; limit <= 48; ++limit) {
        SCOPED_TRACE(limit);
        const CliRun run = runCli({"get", tcp(), "-o", path("gw.cfg")}, dir.path(), kLoginPassword,
                                  {}, openFilesAtMost(limit));
        EXPECT_FALSE(run.err.contains("does not accept a connection")) << run.err.constData();
        EXPECT_FALSE(run.err.contains("does not answer")) << run.err.constData();
        // At the start of the target, or when its link finds none.
        if (run.err.contains("out of file descriptors (EMFILE)")) {
            emfileSeen = true;
            EXPECT_EQ(run.code, 1);
        }
        if (limit == 48) {
            EXPECT_EQ(run.code, 0) << run.err.constData();
        }
    }
    EXPECT_TRUE(emfileSeen);
}

// --workers is cut to the open files the process may hold, and the operator is told.
TEST_F(HardeningTest, WorkersAreCutToTheOpenFilesThereAre) {
    start();
    const QString port = QString::number(gateway->tcpPort());
    const CliRun run = runCli({"get", "tcp:127.0.0.1:" + port, "tcp:localhost:" + port, "--out",
                               path("out"), "--workers", "2"},
                              dir.path(), kLoginPassword, {}, openFilesAtMost(40));
    EXPECT_EQ(run.code, 0) << run.err.constData();
    EXPECT_TRUE(
        run.err.contains("--workers 2 would need more open files than this process may "
                         "hold (ulimit -n 40); 1 at a time"))
        << run.err.constData();
}

// `get` prints passwords as <secret>; that file, edited and applied, keeps the gateway's
// passwords instead of making the mask a password, and says so. Where there is no password
// to keep, the mask is refused with its line and nothing is sent.
TEST_F(HardeningTest, AMaskIsNeverWrittenBackAsAPassword) {
    const GatewayConfig config = withPasswords();
    start(config);
    const CliRun printed = cli({"get", tcp()});
    ASSERT_EQ(printed.code, 0) << printed.err.constData();
    ASSERT_TRUE(printed.out.contains("sip-password <secret>\n"));
    QByteArray edited = printed.out;
    edited.replace("h323-id zorv-gw", "h323-id masked-gw");
    edited.replace("sip-server 10.2.0.2", "sip-server 10.2.0.9");
    ASSERT_TRUE(writeFile(path("masked.cfg"), edited));

    const CliRun lint = cli({"lint", path("masked.cfg")});
    EXPECT_EQ(lint.code, 0) << lint.err.constData();
    EXPECT_TRUE(lint.err.contains("<secret> is a mask, not a password")) << lint.err.constData();

    const CliRun diff = cli({"diff", tcp(), path("masked.cfg")});
    EXPECT_EQ(diff.code, 2) << diff.err.constData();
    for (const QByteArray& line : diff.out.split('\n')) {
        const bool changed = line.startsWith('-') || line.startsWith('+');
        EXPECT_FALSE(changed && line.contains("password")) << line.constData();
    }

    const CliRun apply = cli({"apply", tcp(), path("masked.cfg")});
    ASSERT_EQ(apply.code, 0) << apply.err.constData();
    EXPECT_TRUE(apply.err.contains("the gateway's SIP password is kept")) << apply.err.constData();
    const GatewayConfig& now = gateway->config();
    EXPECT_EQ(now.sipPassword, config.sipPassword);
    EXPECT_EQ(now.pppoePassword, config.pppoePassword);
    EXPECT_EQ(now.upgradePassword, config.upgradePassword);
    EXPECT_EQ(now.sipServers.value(1), QByteArray("10.2.0.9"));

    // A gateway without a SIP password has none to keep.
    GatewayConfig bare = config;
    bare.sipPassword.clear();
    gateway.reset();
    start(bare);
    const qsizetype heard = transcript().size();
    const CliRun refused = cli({"apply", tcp(), path("masked.cfg")});
    EXPECT_EQ(refused.code, 1);
    const qsizetype line = edited.split('\n').indexOf("sip-password <secret>") + 1;
    EXPECT_TRUE(refused.err.contains("masked.cfg:" + QByteArray::number(line) +
                                     ": <secret> is a mask, not a password, and there is none "
                                     "to keep"))
        << refused.err.constData();
    EXPECT_FALSE(transcript().mid(heard).contains("write-system"));
    EXPECT_TRUE(gateway->config().sipPassword.isEmpty());
}

// A changed secret looks the same on both sides once masked; the diff says it changed.
TEST_F(HardeningTest, AChangedSecretIsNoPairOfIdenticalLines) {
    start(withPasswords());
    const CliRun diff = cli({"set", tcp(), "sip.password=other-secret", "--dry-run"});
    EXPECT_EQ(diff.code, 2) << diff.err.constData();
    EXPECT_TRUE(diff.out.contains("\n-sip-password <secret>\n+sip-password <secret, changed>\n"))
        << diff.out.constData();
    EXPECT_FALSE(diff.out.contains("other-secret"));
}

// A login ID or password that is not one plain word never reaches the gateway: a CR in it
// would end the login command and send the rest as a command of its own.
TEST_F(HardeningTest, LoginWordsWithBlanksOrControlCharactersAreRefusedBeforeSending) {
    start();
    const QFile::Permissions privateMode = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(writeFile(path("inventory.yml"), "hosts:\n  gw: { target: \"" + tcp().toUtf8() +
                                                     "\", login: \"ad\\tmin\" }\n"));
    const struct {
        const char* name;
        QStringList args;
        QByteArray password;
        const char* says;
    } cases[] = {
        {"CR in the password", {"get", tcp()}, "admin\rreboot-system", "the password holds"},
        {"blank in the password", {"get", tcp()}, "ad min", "the password holds"},
        {"DEL in the password", {"get", tcp()}, "admin\x7f", "the password holds"},
        {"blank in --login",
         {"get", tcp(), "--login", "ad min"},
         kLoginPassword,
         "--login is one word"},
        {"tab in an inventory login",
         {"get", "gw", "-i", "inventory.yml"},
         kLoginPassword,
         "the login ID is one word"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = cli(c.args, c.password);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
        EXPECT_FALSE(run.err.contains("reboot-system"));
    }
    // The password file is checked the same way.
    ASSERT_TRUE(writeFile(path("password"), "admin\rreboot-system\n"));
    QFile::setPermissions(path("password"), privateMode);
    const CliRun file = cli({"get", tcp(), "--password-file", path("password")}, {});
    EXPECT_EQ(file.code, 1);
    EXPECT_TRUE(transcript().isEmpty()) << transcript().constData();
    EXPECT_TRUE(gateway->config() == GatewayConfig::sample());
}

// Every output is a new or a regular file: a link, a FIFO, a device or a folder at the path is
// refused, untouched, before the gateway hears a byte.
TEST_F(HardeningTest, OutputsNeverClobber) {
    start();
    ASSERT_TRUE(writeFile(path("target.txt"), "keep me\n"));
    ASSERT_EQ(::symlink(path("target.txt").toLocal8Bit().constData(),
                        path("link.cfg").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::mkfifo(path("fifo.cfg").toLocal8Bit().constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.cfg"));
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const struct {
        const char* name;
        QStringList args;
        const char* says;
    } cases[] = {
        {"-o onto a link", {"get", tcp(), "-o", path("link.cfg")}, "is a symbolic link"},
        {"-o onto a FIFO", {"get", tcp(), "-o", path("fifo.cfg")}, "is a FIFO"},
        {"-o onto a device", {"get", tcp(), "-o", "/dev/null"}, "is a device"},
        {"-o onto a folder", {"get", tcp(), "-o", path("folder.cfg")}, "is a folder"},
        {"a session log onto a link",
         {"get", tcp(), "--session-log", path("link.cfg")},
         "is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
    }
    EXPECT_TRUE(transcript().isEmpty());
    EXPECT_EQ(readAll(path("target.txt")), QByteArray("keep me\n"));
    EXPECT_TRUE(QFileInfo(path("link.cfg")).isSymLink());
    struct stat fifo {};
    ASSERT_EQ(::lstat(path("fifo.cfg").toLocal8Bit().constData(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
    struct stat nullAfter {};
    ASSERT_EQ(::stat("/dev/null", &nullAfter), 0);
    EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
    EXPECT_EQ(nullAfter.st_rdev, null.st_rdev);

    // A regular file is replaced whole, private; "-" is standard output, with the passwords
    // a restore needs.
    ASSERT_EQ(cli({"get", tcp(), "-o", path("target.txt")}).code, 0);
    EXPECT_TRUE(readAll(path("target.txt")).contains("h323-id zorv-gw"));
    EXPECT_EQ(QFileInfo(path("target.txt")).permissions() & 0x0077, 0);
    GatewayConfig secret = GatewayConfig::sample();
    secret.gkPassword = "gk-secret-4";
    gateway.reset();
    start(secret);
    const CliRun piped = cli({"get", tcp(), "-o", "-"});
    EXPECT_EQ(piped.code, 0) << piped.err.constData();
    EXPECT_TRUE(piped.out.startsWith("# model "));
    EXPECT_TRUE(piped.out.contains("security password gk-secret-4 hash"));
}

// Two hosts whose names become the same file name would overwrite each other's backup or be
// compared with one file; two options naming one file would overwrite what the run reads or
// writes. Each is refused before the gateway hears a byte.
TEST_F(HardeningTest, FilesThatARunWouldUseTwiceAreRefusedBeforeAnythingIsRead) {
    start();
    const QByteArray target = tcp().toUtf8();
    ASSERT_TRUE(writeFile(path("fleet.yml"), "hosts:\n  shop/1: { target: \"" + target +
                                                 "\" }\n  shop_1: { target: \"" + target +
                                                 "\" }\n"));
    qputenv("XDG_STATE_HOME", path("state").toUtf8());
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"get", "-i", "fleet.yml", "--out", "backups"},
         "hosts shop/1 and shop_1 would use the same file backups/shop_1.cfg"},
        {{"set", "-i", "fleet.yml", "h323.id=x", "--backup-dir", "backups"},
         "hosts shop/1 and shop_1 would use the same file backups/shop_1-*.cfg"},
        {{"set", "-i", "fleet.yml", "h323.id=x", "--restart"},
         "hosts shop/1 and shop_1 would use the same file"},
        {{"drift", "-i", "fleet.yml", "--intended", "golden"},
         "hosts shop/1 and shop_1 would use the same file golden/shop_1.cfg"},
        {{"get", "-i", "fleet.yml", "--session-log", "session"},
         "hosts shop/1 and shop_1 would use the same file session.shop_1"},
        {{"drift", tcp(), "gw.cfg", "--html", "gw.cfg"},
         "--html and the intended FILE are the same file gw.cfg"},
        {{"get", tcp(), "-o", "gw.cfg", "--session-log", "./gw.cfg"},
         "-o and --session-log are the same file"},
        {{"get", tcp(), "-o", QString(250, QLatin1Char('n'))}, "a file name is at most 239 bytes"},
        {{"drift", tcp(), "gw.cfg", "--fix-dir", "fleet.yml"}, "--fix-dir fleet.yml: not a folder"},
        {{"drift", tcp(), "gw.cfg", "--history", "backups"},
         "--history backups: not the git repository"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
    }
    qunsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(transcript().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("backups")));
    EXPECT_FALSE(QFileInfo::exists(path("state")));
}

// A host name near the system's limit still makes files, and the same ones whichever
// command names them: the backup get writes is the file drift compares with.
TEST_F(HardeningTest, ALongHostNameMakesAFileNameWithinTheLimit) {
    start();
    const QByteArray longName = "branch-" + QByteArray(245, 'x');
    ASSERT_TRUE(writeFile(path("fleet.yml"), "hosts:\n  " + longName + ": { target: \"" +
                                                 tcp().toUtf8() + "\" }\n  " + longName +
                                                 "y: { target: \"" + tcp().toUtf8() + "\" }\n"));
    const CliRun get = cli({"get", "-i", "fleet.yml", "--out", "backups", "--session-log", "s"});
    ASSERT_EQ(get.code, 0) << get.err.constData();
    const QStringList files = QDir(path("backups")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    for (const QString& file : files) {
        EXPECT_LE(file.toUtf8().size(), 239) << file.toStdString();
        EXPECT_TRUE(file.startsWith("branch-xxx")) << file.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"s.*"}, QDir::Files).size(), 2);
    const CliRun drift = cli({"drift", "-i", "fleet.yml", "--intended", "backups"});
    EXPECT_EQ(drift.code, 0) << drift.err.constData();
    const CliRun set = cli(
        {"set", "-i", "fleet.yml", "--limit", "*y", "h323.id=long-gw", "--backup-dir", "saved"});
    EXPECT_EQ(set.code, 0) << set.err.constData();
    const QStringList saved = QDir(path("saved")).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_LE(saved.first().toUtf8().size(), 239) << saved.first().toStdString();
}

// What is no password file is refused instead of hanging or reading endless bytes; one that
// others can read is named in a warning.
TEST_F(HardeningTest, APasswordFileIsARegularFileItsOwnerAloneReads) {
    start();
    ASSERT_EQ(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    for (const QString& file : {path("fifo"), QStringLiteral("/dev/zero")}) {
        const CliRun run = cli({"get", tcp(), "--password-file", file}, {});
        EXPECT_EQ(run.code, 1) << file.toStdString();
        EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.constData();
    }
    ASSERT_TRUE(writeFile(path("open"), kLoginPassword + "\n"));
    QFile::setPermissions(path("open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const CliRun open = cli({"get", tcp(), "--password-file", path("open")}, {});
    EXPECT_EQ(open.code, 0) << open.err.constData();
    EXPECT_TRUE(open.err.contains("warning: others can read the password file"));
}

// A serial device that is not there is named as such.
TEST(Serial, AMissingDeviceIsNamed) {
    const CliRun run = runCli({"get", "serial:ttyS99"}, QDir::tempPath());
    EXPECT_EQ(run.code, 6);
    EXPECT_TRUE(run.err.contains("no serial device /dev/ttyS99")) << run.err.constData();
}

// A setting the gateway keeps fixed, or that the configuration does not carry as the other
// settings stand, is refused instead of ending as "no change".
TEST_F(HardeningTest, ASettingThatCannotChangeIsRefused) {
    start();
    for (const QByteArray& assignment : QList<QByteArray>{
             "service.sip=on", "service.h323.port=1720", "pppoe.id=bob", "sip.username=bob"}) {
        const CliRun run = cli({"set", tcp(), QString::fromUtf8(assignment)});
        EXPECT_EQ(run.code, 1) << assignment.constData();
        EXPECT_TRUE(run.err.contains(assignment.left(assignment.indexOf('=')) + ": "))
            << run.err.constData();
    }
    EXPECT_FALSE(transcript().contains("write-system"));
}

// Settings read from a file never stand on a command line, not even a worker's.
TEST_F(HardeningTest, SettingsFromAFileChangeTheGateway) {
    start(withPasswords());
    ASSERT_TRUE(writeFile(path("settings"),
                          "# new SIP login\nsip.password=from-a-file\n\n"
                          "sip.username=filed\r\n"));
    const CliRun run = cli({"set", tcp(), "--settings-file", path("settings")});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(gateway->config().sipPassword, QByteArray("from-a-file"));
    EXPECT_EQ(gateway->config().sipUser, QByteArray("filed"));
    // A bad line is named by its file and number, and a misspelt name gets the nearest
    // ones, as on the command line; the lines of standard input are a program's as often as
    // not, and no file is named for them.
    const struct {
        const char* text;
        bool standardInput;
        QString says;
    } bad[] = {
        {"sip.password\n", false, path("bad") + ":1: not NAME=VALUE"},
        {"# c\nsip.servr1=10.0.0.1\n", false,
         path("bad") + ":2: unknown setting sip.servr1 (did you mean sip.server1, sip.server2?"},
        {"sip.servr1=10.0.0.1\n", true,
         "zorv-cli: unknown setting sip.servr1 (did you mean sip.server1, sip.server2? zorv-cli "
         "--help lists them)\n"},
        {"\nsip.password\n", true, "standard input, line 2: not NAME=VALUE"},
    };
    for (const auto& c : bad) {
        ASSERT_TRUE(writeFile(path("bad"), c.text));
        const CliRun run = c.standardInput ? runCli({"set", tcp(), "--settings-file", "-"},
                                                    dir.path(), kLoginPassword, {}, {}, path("bad"))
                                           : cli({"set", tcp(), "--settings-file", path("bad")});
        EXPECT_EQ(run.code, 1) << c.text;
        EXPECT_TRUE(run.err.contains(c.says.toUtf8())) << run.err.constData();
        EXPECT_FALSE(run.err.contains("settings line")) << run.err.constData();
    }
}

// A hostile file given to apply: what no setting takes is listed ten lines at most, escaped,
// and bytes no typing gives refuse the file at once; nothing reaches the terminal raw.
TEST_F(HardeningTest, ApplyOfAHostileFileSaysLittleAndNothingRaw) {
    start();
    QByteArray many;
    for (int i = 0; i < 20000; ++i) {
        many += "frobnicate " + QByteArray::number(i) + "\n";
    }
    ASSERT_TRUE(writeFile(path("many.cfg"), many));
    const CliRun lines = cli({"apply", tcp(), path("many.cfg")});
    EXPECT_EQ(lines.code, 1);
    EXPECT_LT(lines.err.size(), 4096);
    EXPECT_TRUE(lines.err.contains("and 19990 more lines")) << lines.err.left(600).constData();
    ASSERT_TRUE(writeFile(path("binary.cfg"), "h323-id x\n\x1b]0;owned\x07\n"));
    const CliRun binary = cli({"apply", tcp(), path("binary.cfg")});
    EXPECT_EQ(binary.code, 1);
    EXPECT_TRUE(binary.err.contains("binary.cfg:2: not text")) << binary.err.constData();
    EXPECT_FALSE(binary.err.contains('\x1b'));
    EXPECT_FALSE(transcript().contains("write-system"));
}

// A gateway whose status never ends: the status is cut, said to be, and nothing of the
// endless output reaches the terminal.
TEST_F(HardeningTest, AStatusThatNeverEndsIsCutAndSaidToBe) {
    gwsim::ServerOptions options;
    options.session.password = kLoginPassword;
    options.session.endlessStatus = true;
    startGateway(GatewayConfig::sample(), options);
    const CliRun run = cli({"status", tcp()});
    EXPECT_EQ(run.code, 1) << run.err.left(600).constData();
    EXPECT_TRUE(run.err.contains("the gateway's status did not end; cut after "))
        << run.err.left(600).constData();
    EXPECT_LT(run.out.size(), 4096);
    EXPECT_LT(run.err.size(), 4096);
}
