/*
 * Seals the passwords in script lines to the public keys of recipients and checks who can open
 * them, when a sealed value is reused and what is refused. Sealing takes the plain lines, the
 * previous file's lines and the keys at hand, and returns new lines with an outcome for each
 * secret; opening goes the other way and reports a reading for each sealed line. An identity opens
 * values, while a check key kept in the state folder can only tell whether a value seals a given
 * password. The fixture points XDG_STATE_HOME at a new folder for each test and restores it
 * afterwards, and switching that folder again plays the part of another machine.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>

#include "configuration/backup_file.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "configuration/sealed_secrets.h"
#include "configuration/setting_names.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "settings/settings_pages.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_names.h"

namespace {

using Lines = QList<QByteArray>;

// Every secret a script carries, each a word found nowhere else.
const Lines kPlain = {
    "interface ether0.0",
    "ppp pap sent-username subscriber7 password ppp-secret-1",
    "!",
    "interface ether1.0",
    "ppp pap sent-username subscriber7 password ppp-secret-1",
    "!",
    "auto-upgrade  authentication login upid password upgrade-secret-2",
    "gateway",
    "security password gk-secret-4 hash",
    "!",
    "sip-ua",
    "sip-password sip-secret-3",
};
// Four secrets on five lines of kPlain, since the PPPoE password stands under both interfaces. A
// password changed in kPlain has to be changed here too, or holdsAnySecret would no longer look
// for it.
const char* const kSecrets[] = {"ppp-secret-1", "upgrade-secret-2", "gk-secret-4", "sip-secret-3"};

bool holdsAnySecret(const QByteArray& text) {
    for (const char* secret : kSecrets) {
        if (text.contains(secret)) {
            return true;
        }
    }
    return false;
}

// Each test has a state folder of its own, so that its check key is its own.
class SealedSecretsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both facts are read before the variable is replaced. An unset variable and an empty one
        // give the same qgetenv result, so the flag is what lets TearDown unset it again instead
        // of leaving it empty.
        m_oldState = qgetenv("XDG_STATE_HOME");
        m_hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        useNewMachine();
    }
    void TearDown() override {
        if (m_hadState) {
            qputenv("XDG_STATE_HOME", m_oldState);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
    }
    // Another machine: a state folder, and so a check key, of its own.
    void useNewMachine() {
        // Earlier folders stay in the list and are removed only with the fixture; the variable
        // simply moves on to the newest one.
        m_states.emplace_back(std::make_unique<QTemporaryDir>());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_states.back()->path()));
    }

    // An empty "previous" stands for a first run with no file to compare against. A failure is
    // recorded but does not stop the test, which then gets whatever lines were produced.
    static Lines sealed(const Lines& plain, const Lines& previous, const QList<QByteArray>& to,
                        const SealingKeys& keys, QList<SealedSecret>* secrets = nullptr) {
        SealedScript out;
        QString error;
        EXPECT_TRUE(sealScript(plain, previous, to, keys, &out, &error)) << error.toStdString();
        if (secrets) {
            *secrets = out.secrets;
        }
        return out.lines;
    }

    static SealedChange changeOf(const QList<SealedSecret>& secrets, const QByteArray& setting) {
        for (const SealedSecret& s : secrets) {
            if (s.setting == setting) {
                return s.change;
            }
        }
        // The value returned after this is only a filler; the recorded failure is what counts.
        ADD_FAILURE() << "no outcome for " << setting.constData();
        return SealedChange::New;
    }

    QTemporaryDir m_folder;

private:
    QByteArray m_oldState;
    bool m_hadState = false;
    std::vector<std::unique_ptr<QTemporaryDir>> m_states;
};

TEST_F(SealedSecretsTest, EveryRecipientOpensTheSealedValueAndNoOtherIdentityDoes) {
    const Identity alice = Identity::generate();
    const Identity bob = Identity::generate();
    const Identity carol = Identity::generate();
    SecretKey checkKey;
    QString error;
    // With true the call succeeds although the state folder is still empty. A later test passes
    // false and gets back the key stored this way.
    ASSERT_TRUE(loadCheckKey(true, &checkKey, &error)) << error.toStdString();
    const QByteArray value = sealSecret(
        "sip-secret-3", {alice.publicKey(), bob.publicKey(), carol.publicKey()}, checkKey);
    EXPECT_TRUE(value.startsWith("<sealed:") && value.endsWith(">"));
    EXPECT_FALSE(value.contains(' ')) << "one word of a script line";
    for (const Identity* identity : {&alice, &bob, &carol}) {
        QByteArray opened;
        EXPECT_EQ(openSealed(value, *identity, &opened), OpenOutcome::Opened);
        EXPECT_EQ(opened, "sip-secret-3");
    }
    QByteArray opened;
    // An identity outside the list gets its own outcome, distinct from damage, and the output
    // stays empty.
    EXPECT_EQ(openSealed(value, Identity::generate(), &opened), OpenOutcome::NotARecipient);
    EXPECT_TRUE(opened.isEmpty());
    // Sealing twice gives two values: nothing ties a value to the secret but the keys.
    EXPECT_NE(sealSecret("sip-secret-3", {alice.publicKey()}, checkKey),
              sealSecret("sip-secret-3", {alice.publicKey()}, checkKey));
}

TEST_F(SealedSecretsTest, AnAlteredOrCutValueIsDamagedAndNeverOpens) {
    const Identity alice = Identity::generate();
    SecretKey checkKey;
    ASSERT_TRUE(loadCheckKey(true, &checkKey, nullptr));
    const QByteArray value = sealSecret("gk-secret-4", {alice.publicKey()}, checkKey);
    QByteArray flipped = value;
    // Writes B where an A stands and A anywhere else, so the character really changes whatever the
    // random value held there. The position lies inside the payload, before the closing bracket.
    flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'A' ? 'B' : 'A';
    // Each case breaks one thing. The cut value gets its bracket back, so only the payload is
    // short. In the last case mid(10) drops the eight characters of "<sealed:" and two of the
    // payload, which "Ag" replaces, so the length stays the same.
    const struct {
        const char* name;
        QByteArray value;
    } cases[] = {
        {"one character changed", flipped},
        {"cut short", value.left(value.size() - 12) + ">"},
        {"no closing bracket", value.chopped(1)},
        {"not base64", "<sealed:!!!!>"},
        {"empty", "<sealed:>"},
        {"another version", "<sealed:Ag" + value.mid(10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray opened;
        const OpenOutcome outcome = openSealed(c.value, alice, &opened);
        EXPECT_TRUE(outcome == OpenOutcome::Damaged) << static_cast<int>(outcome);
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(SealedSecretsTest, TheLengthShowsOnlyInBlocksOf32Bytes) {
    const Identity alice = Identity::generate();
    SecretKey checkKey;
    ASSERT_TRUE(loadCheckKey(true, &checkKey, nullptr));
    const auto size = [&](qsizetype n) {
        return sealSecret(QByteArray(n, 'x'), {alice.publicKey()}, checkKey).size();
    };
    // The sizes fit a secret that grows by one byte before being rounded up to a multiple of 32:
    // 31 becomes 32 and fills one block, 32 becomes 33 and needs two, and 63 becomes 64 and still
    // fits in two.
    EXPECT_EQ(size(1), size(31));
    EXPECT_LT(size(31), size(32));
    EXPECT_EQ(size(32), size(63));
}

TEST_F(SealedSecretsTest, TheCheckTellsSameAndDifferentUnderItsOwnKeyOnly) {
    const Identity alice = Identity::generate();
    SecretKey mine;
    ASSERT_TRUE(loadCheckKey(true, &mine, nullptr));
    const QByteArray value = sealSecret("sip-secret-3", {alice.publicKey()}, mine);
    EXPECT_EQ(checkSealed(value, mine, "sip-secret-3"), CheckOutcome::Same);
    EXPECT_EQ(checkSealed(value, mine, "sip-secret-4"), CheckOutcome::Different);
    // An empty password is compared like any other: the key is the right one, so the answer is
    // Different.
    EXPECT_EQ(checkSealed(value, mine, ""), CheckOutcome::Different);
    // A foreign key must not answer Different, which would make an unchanged password look
    // changed. The empty key in the next check gives the same answer.
    EXPECT_EQ(checkSealed(value, SecretKey::random(), "sip-secret-3"), CheckOutcome::CannotTell);
    EXPECT_EQ(checkSealed(value, SecretKey(), "sip-secret-3"), CheckOutcome::CannotTell);
    // The same key is read back from the state folder.
    SecretKey again;
    ASSERT_TRUE(loadCheckKey(false, &again, nullptr));
    EXPECT_EQ(checkSealed(value, again, "sip-secret-3"), CheckOutcome::Same);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(checkKeyPath()).constData(), &st), 0);
    // The mask keeps only the permission bits: the key file may be read and written by its owner
    // and by nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SealedSecretsTest, TheIdentityFileGivesBackItsKeyAndNamesItsRecipient) {
    const Identity alice = Identity::generate();
    const QString path = m_folder.filePath("alice.key");
    const QByteArray text = identityFileText(alice);
    ASSERT_TRUE(writeFile(path, text));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // The file names its recipient in a comment line, so the public half can be copied from it
    // without another tool.
    EXPECT_TRUE(text.contains("# recipient: " + recipientText(alice.publicKey())));
    Identity read;
    QString error;
    QString warning;
    ASSERT_TRUE(readIdentityFile(path, &read, &error, &warning)) << error.toStdString();
    EXPECT_EQ(read.publicKey(), alice.publicKey());
    EXPECT_TRUE(warning.isEmpty());
    ::chmod(QFile::encodeName(path).constData(), 0644);
    // Wider permissions bring a warning, not a refusal: the identity is still read.
    ASSERT_TRUE(readIdentityFile(path, &read, &error, &warning));
    EXPECT_TRUE(warning.contains("others can read")) << warning.toStdString();

    // A recipient's text is the public half only, so a file holding nothing else contains no
    // identity and is refused.
    ASSERT_TRUE(writeFile(path, "# nothing here\n" + recipientText(alice.publicKey()) + "\n"));
    EXPECT_FALSE(readIdentityFile(path, &read, &error, &warning));
    EXPECT_TRUE(error.contains("no zorv-identity line")) << error.toStdString();
}

TEST_F(SealedSecretsTest, ARecipientsFileTakesCommentsAndRefusesWhatIsNoRecipient) {
    const QByteArray a = recipientText(Identity::generate().publicKey());
    const QByteArray b = recipientText(Identity::generate().publicKey());
    // A recipient listed twice counts once, and blanks and trailing comments are ignored. One bad
    // line refuses the whole file and is named by its number, so a mistyped recipient is not
    // silently left out. A file with comments alone is refused as well.
    const struct {
        const char* name;
        QByteArray text;
        int recipients;  // -1: refused
        const char* error;
    } cases[] = {
        {"two with comments", "# the backup team\n" + a + "\n\n  " + b + "  # bob's laptop\n", 2,
         ""},
        {"one twice", a + "\n" + a + "\n", 1, ""},
        {"a line that is no recipient", a + "\nssh-ed25519 AAAA bob\n", -1, ":2: not a recipient"},
        {"a cut recipient", a.chopped(3) + "\n", -1, ":1: not a recipient"},
        {"only comments", "# nobody yet\n\n", -1, "names no recipient"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_folder.filePath(kRecipientsFileName);
        ASSERT_TRUE(writeFile(path, c.text));
        QList<QByteArray> keys;
        QString error;
        const bool read = readRecipientsFile(path, &keys, &error);
        EXPECT_EQ(read, c.recipients >= 0) << error.toStdString();
        if (read) {
            EXPECT_EQ(keys.size(), c.recipients);
        } else {
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        }
    }
}

TEST_F(SealedSecretsTest, ASealedScriptKeepsItsShapeAndOpensBackWhole) {
    const Identity alice = Identity::generate();
    const Identity bob = Identity::generate();
    // Neither key is given here: sealing needs the recipients' public keys, not an identity.
    const SealingKeys keys;
    QList<SealedSecret> secrets;
    const Lines lines = sealed(kPlain, {}, {alice.publicKey(), bob.publicKey()}, keys, &secrets);
    ASSERT_EQ(lines.size(), kPlain.size());
    const QByteArray text = lines.join('\n');
    EXPECT_FALSE(holdsAnySecret(text)) << text.constData();
    // Only the password is replaced. The word after it stays, so the line keeps its form.
    EXPECT_TRUE(lines[8].startsWith("security password <sealed:") && lines[8].endsWith("> hash"));
    EXPECT_TRUE(lines[11].startsWith("sip-password <sealed:"));
    EXPECT_TRUE(lines[6].startsWith("auto-upgrade  authentication login upid password <sealed:"));
    // Two sealings of one secret give different values, so equality here shows that the first
    // value was reused for the second line.
    EXPECT_EQ(lines[1], lines[4]) << "one secret on two lines is sealed once";
    EXPECT_EQ(lines[0], kPlain[0]);
    // Outcomes are counted by secret, which makes four, while opening below counts sealed lines,
    // which makes five.
    ASSERT_EQ(secrets.size(), 4);
    for (const SealedSecret& s : secrets) {
        EXPECT_EQ(s.change, SealedChange::New) << s.setting.constData();
    }

    for (const Identity* identity : {&alice, &bob}) {
        const OpenedScript opened = openSealedScript(text, SealingKeys(*identity));
        EXPECT_TRUE(opened.allOpened());
        EXPECT_EQ(opened.script, kPlain.join('\n'));
        EXPECT_EQ(opened.sealed.size(), 5);
    }
    // An identity that is not among the recipients and no identity at all both leave the text
    // sealed, but they are reported as different readings.
    const OpenedScript closed = openSealedScript(text, SealingKeys(Identity::generate()));
    EXPECT_FALSE(closed.allOpened());
    EXPECT_EQ(closed.script, text) << "what does not open stays sealed";
    for (const SealedLine& line : closed.sealed) {
        EXPECT_EQ(line.reading, SealedReading::NotARecipient);
    }
    EXPECT_EQ(openSealedScript(text, SealingKeys()).sealed.value(0).reading,
              SealedReading::NoIdentity);
}

// How a run over the previous file decides, for each way it may hold the keys.
TEST_F(SealedSecretsTest, AnUnchangedSecretKeepsItsSealedValueAndAChangedOneIsNamed) {
    const Identity alice = Identity::generate();
    const QList<QByteArray> to = {alice.publicKey()};
    Lines changedPlain = kPlain;
    // Only the SIP password differs in the second run; the other secrets must be judged unchanged
    // or unknown.
    changedPlain[11] = "sip-password sip-secret-9";

    // Either key is enough to judge the old values: the identity opens them, and the check key
    // compares without opening. Only when both are absent does the outcome become Unknown, for the
    // changed password and the unchanged ones alike.
    const struct {
        const char* name;
        bool identity;
        bool otherMachine;
        SealedChange sip;     // the SIP password, changed in the second run's script
        SealedChange others;  // the rest, unchanged
    } cases[] = {
        {"identity, same machine", true, false, SealedChange::Changed, SealedChange::Kept},
        {"identity, another machine", true, true, SealedChange::Changed, SealedChange::Kept},
        {"check key only", false, false, SealedChange::Changed, SealedChange::Kept},
        {"neither", false, true, SealedChange::Unknown, SealedChange::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state folder for each round keeps a check key of an earlier round from deciding
        // this one.
        useNewMachine();
        const Lines first = sealed(kPlain, {}, to, SealingKeys());
        if (c.otherMachine) {
            // Switching after the first sealing leaves its check key behind, so from here on only
            // an identity can judge the old values.
            useNewMachine();
        }
        const SealingKeys keys = c.identity ? SealingKeys(alice) : SealingKeys();
        QList<SealedSecret> secrets;
        const Lines unchanged = sealed(kPlain, first, to, keys, &secrets);
        if (c.others == SealedChange::Kept) {
            // Sealing afresh never repeats a value, so equal lines prove that the old ones were
            // carried over.
            EXPECT_EQ(unchanged, first) << "byte for byte";
        } else {
            EXPECT_NE(unchanged, first) << "nothing told it: sealed anew, never guessed";
        }
        const Lines second = sealed(changedPlain, first, to, keys, &secrets);
        EXPECT_EQ(changeOf(secrets, "sip.password"), c.sip);
        EXPECT_EQ(changeOf(secrets, "h323.password"), c.others);
        EXPECT_EQ(changeOf(secrets, "pppoe.password"), c.others);
        EXPECT_NE(second[11], first[11]);
        if (c.others == SealedChange::Kept) {
            EXPECT_EQ(second[8], first[8]);
        }
        QByteArray opened;
        const QByteArray sip = second[11].mid(second[11].indexOf('<'));
        // Whatever the outcome said, the recipient must find the new password in the new line.
        ASSERT_EQ(openSealed(sip, alice, &opened), OpenOutcome::Opened);
        EXPECT_EQ(opened, "sip-secret-9");
    }
}

TEST_F(SealedSecretsTest, AFileWithSecretsInTheClearIsSealedAndSaysSo) {
    const Identity alice = Identity::generate();
    QList<SealedSecret> secrets;
    Lines changedPlain = kPlain;
    changedPlain[8] = "security password gk-secret-5 hash";
    // The previous file is plain text, so both passwords can be compared directly without a key.
    // The SIP password is the same and counts as Sealed; the gatekeeper's went from 4 to 5 and
    // counts as Changed.
    const Lines lines = sealed(changedPlain, kPlain, {alice.publicKey()}, SealingKeys(), &secrets);
    EXPECT_FALSE(holdsAnySecret(lines.join('\n')));
    EXPECT_EQ(changeOf(secrets, "sip.password"), SealedChange::Sealed);
    EXPECT_EQ(changeOf(secrets, "h323.password"), SealedChange::Changed);
    EXPECT_EQ(sealedChangeText({"h323.password", SealedChange::Changed}),
              "h323.password <secret, changed>");
    // A kept secret gives no text at all, so only secrets with something to tell appear in a
    // report.
    EXPECT_TRUE(sealedChangeText({"sip.password", SealedChange::Kept}).isEmpty());
}

TEST_F(SealedSecretsTest, ACheckStandsInForTheIdentityWhenComparingWithTheGateway) {
    const Identity alice = Identity::generate();
    const Lines lines = sealed(kPlain, {}, {alice.publicKey()}, SealingKeys());
    const QByteArray text = lines.join('\n');
    // The passwords the gateway holds now. All but the one for h323 match what was sealed.
    const QList<std::pair<QByteArray, QByteArray>> gateway = {
        {"pppoe.password", "ppp-secret-1"},
        {"upgrade.password", "upgrade-secret-2"},
        {"h323.password", "gk-secret-other"},
        {"sip.password", "sip-secret-3"},
    };
    // No identity is given, so nothing is decrypted. Where the check key finds the gateway's
    // password to be the sealed one, that password is put into the line.
    const OpenedScript here = openSealedScript(text, SealingKeys(), &gateway);
    const QList<QByteArray> opened = here.script.split('\n');
    EXPECT_EQ(opened[11], "sip-password sip-secret-3");
    // Readings follow the sealed lines: two for PPPoE, one for the upgrade, then the gatekeeper at
    // 3 and SIP at 4.
    EXPECT_EQ(here.sealed.value(3).reading, SealedReading::Different);
    // A differing password must appear neither as the gateway's value, which would hide the
    // difference, nor in its sealed form.
    EXPECT_NE(opened[8], "security password gk-secret-other hash");
    EXPECT_FALSE(opened[8].contains("<sealed:"));

    // The new state folder has no matching check key, so the comparison can no longer be made.
    useNewMachine();
    const OpenedScript elsewhere = openSealedScript(text, SealingKeys(), &gateway);
    EXPECT_EQ(elsewhere.script.split('\n')[11], "sip-password <secret>")
        << "what cannot be told keeps the gateway's, as a mask does";
    EXPECT_EQ(elsewhere.sealed.value(4).reading, SealedReading::NoIdentity);
}

TEST_F(SealedSecretsTest, AnOpenedValueThatIsNoWordIsRefused) {
    // Anyone may seal to a public recipient: what opens is still checked.
    const Identity alice = Identity::generate();
    SecretKey checkKey;
    ASSERT_TRUE(loadCheckKey(true, &checkKey, nullptr));
    // The value is correctly sealed to alice and would open, but its line break would turn one
    // password line into two script lines. It is reported with the same reading as an altered
    // value.
    const QByteArray injected = sealSecret("x\nservice ftpd", {alice.publicKey()}, checkKey);
    const OpenedScript opened =
        openSealedScript("sip-password " + injected + "\n", SealingKeys(alice));
    ASSERT_EQ(opened.sealed.size(), 1);
    EXPECT_EQ(opened.sealed[0].reading, SealedReading::Damaged);
    EXPECT_FALSE(opened.script.contains("service ftpd"));
}

TEST_F(SealedSecretsTest, ASealedValueIsNeverTakenAsAPassword) {
    const Identity alice = Identity::generate();
    SettingsPages m;
    m.RG_Protocol.setItemIndex(1);
    m.ED_SIP_Username.setText("alice");
    m.ED_SIP_password.setText("sip-secret-3");
    m.ED_SIP_Server_1.setText("10.2.0.1");
    const Lines sealedLines =
        sealed(configurationScript(m), {}, {alice.publicKey()}, SealingKeys());
    // The script is read back into the settings that produced it, and the SIP password is the only
    // secret it carries, so exactly one line may come back unplaced.
    const QList<UnplacedLine> unplaced = readConfigurationScript(m, joinScriptLines(sealedLines));
    ASSERT_EQ(unplaced.size(), 1);
    EXPECT_TRUE(unplaced[0].sealed);
    EXPECT_TRUE(unplaced[0].text.startsWith("sip-password <sealed:"));
    EXPECT_FALSE(m.ED_SIP_password.text().startsWith("<sealed:"));

    QByteArray value;
    for (const QByteArray& line : sealedLines) {
        if (line.startsWith("sip-password ")) {
            // The keyword and its blank take 13 characters, so the rest of the line is the sealed
            // value.
            value = line.mid(13);
        }
    }
    ASSERT_TRUE(value.startsWith("<sealed:"));
    QString error;
    // Setting a single value by name is a second way into the settings, and it must refuse a
    // sealed value just as the script reader does.
    EXPECT_FALSE(applySetting(m, "sip.password", value, &error));
    EXPECT_TRUE(error.contains("sealed value")) << error.toStdString();
}

TEST_F(SealedSecretsTest, ABackupIntoASealingFolderHoldsNoSecretAndIsLeftAloneWhenUnchanged) {
    const Identity alice = Identity::generate();
    const QString dir = m_folder.filePath("backups");
    // The two headers differ only in the time of reading, so the runs below show that a new time
    // alone does not rewrite the file.
    const QByteArray header = "# model ZV-1\n# version 1.0\n# read 2024-01-01T00:00:00Z\n";
    const QByteArray later = "# model ZV-1\n# version 1.0\n# read 2024-01-02T00:00:00Z\n";
    BackupOutcome outcome;
    QString error;
    // This first backup has to come before the recipients file is written: the test never creates
    // the folder itself and relies on this call to do so.
    ASSERT_TRUE(writeBackupFile(dir, "plain.cfg", header, kPlain, SealingKeys(), &outcome, &error));
    EXPECT_FALSE(outcome.sealed);
    EXPECT_TRUE(holdsAnySecret(readAll(outcome.path))) << "a folder that does not ask keeps them";

    // A recipients file inside the folder is what turns sealing on for every later backup into it.
    ASSERT_TRUE(writeFile(QDir(dir).filePath(kRecipientsFileName),
                          "# team\n" + recipientText(alice.publicKey()) + "\n"));
    ASSERT_TRUE(writeBackupFile(dir, "gw.cfg", header, kPlain, SealingKeys(), &outcome, &error));
    EXPECT_TRUE(outcome.sealed && outcome.written && !outcome.hadFile);
    const QByteArray first = readAll(outcome.path);
    EXPECT_FALSE(holdsAnySecret(first)) << first.constData();
    struct stat before {};
    ::stat(QFile::encodeName(outcome.path).constData(), &before);
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(writeBackupFile(dir, "gw.cfg", later, kPlain, SealingKeys(), &outcome, &error));
        EXPECT_FALSE(outcome.written);
    }
    struct stat after {};
    ::stat(QFile::encodeName(outcome.path).constData(), &after);
    EXPECT_EQ(readAll(outcome.path), first);
    // Equal contents would not show that the file was left alone. The same inode also rules out a
    // replacement by a new file with the same bytes.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0600u);

    // An unreadable recipients file must stop the backup. Writing the passwords in the clear
    // instead would defeat the folder's request, so no file may appear at all.
    ASSERT_TRUE(writeFile(QDir(dir).filePath(kRecipientsFileName), "not a recipient\n"));
    EXPECT_FALSE(writeBackupFile(dir, "new.cfg", header, kPlain, SealingKeys(), &outcome, &error));
    EXPECT_TRUE(error.contains("nothing written")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath("new.cfg")));
}

}  // namespace
