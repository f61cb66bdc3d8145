#include <gtest/gtest.h>

#include "cli/session_log.h"
#include "gateway/secret_mask.h"
#include "tests/support/test_directory.h"

namespace {

struct MaskCase {
    const char* line;
    const char* shown;
};

const MaskCase kMaskCases[] = {
    {"ppp pap sent-username subscriber7 password ppp-secret",
     "ppp pap sent-username subscriber7 password <secret>"},
    {" ppp pap sent-username pstnuser password pstn pass",
     " ppp pap sent-username pstnuser password <secret>"},
    {"auto-upgrade  authentication login upid password uppw",
     "auto-upgrade  authentication login upid password <secret>"},
    {"auto-upgrade  authentication login  password uppw",
     "auto-upgrade  authentication login  password <secret>"},
    {"security password gkpass hash", "security password <secret> hash"},
    {" security password two words hash", " security password <secret> hash"},
    {"security password hash", "security password <secret>"},
    {"sip-password wonder", "sip-password <secret>"},
    {"start-login admin Gate-Pass-7\r", "start-login admin <secret>\r"},
    {"start-login   admin x y", "start-login   admin <secret>"},
    // An ID that holds the marker word: more is masked, never less.
    {"ppp pap sent-username a password b password c", "ppp pap sent-username a password <secret>"},
    // The words decide, not the blanks between them: the reader takes these secrets too.
    {"security  password PW hash", "security  password <secret> hash"},
    {"sip-password   PW", "sip-password   <secret>"},
    {"ppp  pap sent-username  id  password  PW", "ppp  pap sent-username  id  password  <secret>"},
    {"ppp pap sent-username id pass PW", "ppp pap sent-username id pass <secret>"},
    {"auto-upgrade authentication  login id password PW",
     "auto-upgrade authentication  login id password <secret>"},
    {"gw# sip-password PW", "gw# sip-password <secret>"},
    // Fixed lines that hold no secret.
    {"security clear-token-option old-style", "security clear-token-option old-style"},
    {"ppp authentication pap callin", "ppp authentication pap callin"},
    {"sip-password", "sip-password"},
    {"sip-username alice", "sip-username alice"},
    {"h323-id zorv-gw", "h323-id zorv-gw"},
    {"service-port httpd 80", "service-port httpd 80"},
};

// Used by GoogleTest to describe a case. A raw carriage return would garble the terminal's line.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << QByteArray(c.line).replace('\r', "\\r").constData();
}

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

}  // namespace

TEST_P(MaskTest, ShowsEachSecretAsTheMask) {
    EXPECT_EQ(maskSecretLine(GetParam().line), QByteArray(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Lines, MaskTest, ::testing::ValuesIn(kMaskCases));

TEST(MaskWord, MasksWholeWordsOnly) {
    EXPECT_EQ(maskWord("login pw1 and xpw1 pw1\r", "pw1"),
              QByteArray("login <secret> and xpw1 <secret>\r"));
    // An empty word masks nothing, though it would match at each position.
    EXPECT_EQ(maskWord("nothing here", ""), QByteArray("nothing here"));
}

TEST(SessionLog, LogsEveryLineWithItsDirectionAndNoSecret) {
    TestDirectory dir;
    SessionLog log;
    QString error;
    ASSERT_TRUE(log.open(dir.filePath("session.log"), &error)) << error.toStdString();
    log.setLoginPassword("Gate-Pass-7");
    log.bytes(true, "start-login admin Gate-Pass-7\r");
    // A received line comes in pieces; its secret is masked once it is whole.
    log.bytes(false, "start-login admin Gate-");
    log.bytes(true, " ");
    log.bytes(false, "Pass-7\r\nLogin ok\r\n ppp pap sent-username id pass");
    log.bytes(false, "word ppp-secret\r\n security  password gk-secret hash\r\n-- more --");
    log.close();
    QFile file(dir.filePath("session.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QList<QByteArray> rows = file.readAll().split('\n');
    rows.removeLast();
    QList<QByteArray> shown;
    for (const QByteArray& row : rows) {
        ASSERT_GT(row.indexOf(' '), 0);
        EXPECT_TRUE(row.left(row.indexOf(' ')).endsWith('Z')) << row.constData();
        shown << row.mid(row.indexOf(' ') + 1);
    }
    EXPECT_EQ(shown,
              (QList<QByteArray>{"> start-login admin <secret>\\r", ">  ",
                                 "< start-login admin <secret>\\r\\n", "< Login ok\\r\\n",
                                 "<  ppp pap sent-username id password <secret>\\r\\n",
                                 "<  security  password <secret> hash\\r\\n", "< -- more --"}));
}

TEST(SessionLog, EscapesControlBytes) {
    // The backslash is doubled, so that an escape in the log cannot be confused with the same
    // characters in the data.
    EXPECT_EQ(escapeBytes(QByteArray("a\x1b\\\r\n\x7f", 6)), QByteArray("a\\x1b\\\\\\r\\n\\x7f"));
}
