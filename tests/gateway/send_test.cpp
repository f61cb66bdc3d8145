#include "tests/support/link_fixture.h"

namespace {

class SendTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        far = makeFarEnd(GetParam());
        ASSERT_TRUE(far->attach(session()));
        debug().Display.clear();
    }
    std::unique_ptr<FarEnd> far;
};

struct SendCase {
    const char* name;
    QByteArray command;
    QByteArray traced;
};

// The mask covers everything between the user name and the closing CR, so "my pass" becomes a
// single marker, whose fixed text does not show the length. Without a third word, or with another
// first word such as start-loginx, the command is traced as it is.
const SendCase kSendCases[] = {
    {"request", "get-lan\r", "Send_Message : get-lan\r"},
    {"lone_question_mark", "?", "Send_Message : ?"},
    {"single_blank", " ", "Send_Message :  "},
    {"escape", "\x1b", "Send_Message : \x1b"},
    {"login_password_masked", "start-login admin s3cret\r",
     "Send_Message : start-login admin <secret>\r"},
    {"login_password_with_blank", "start-login admin my pass\r",
     "Send_Message : start-login admin <secret>\r"},
    {"login_long_password", "start-login op abcdefghijklmnop\r",
     "Send_Message : start-login op <secret>\r"},
    {"login_without_password", "start-login admin\r", "Send_Message : start-login admin\r"},
    {"not_a_login", "start-loginx a b\r", "Send_Message : start-loginx a b\r"},
};

}  // namespace

TEST_P(SendTest, SendGetDataSendsTheCommandAsGivenAndTracesIt) {
    for (const SendCase& c : kSendCases) {
        SCOPED_TRACE(c.name);
        debug().Display.clear();
        session().sendCommand(c.command);
        EXPECT_EQ(far->read(c.command.size()), c.command);
        EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{c.traced});
    }
    // Anything sent beyond the commands themselves would turn up here.
    EXPECT_TRUE(far->readRest().isEmpty());
}

TEST_P(SendTest, SendPutDataAddsOneCrAndIsNeverTraced) {
    session().sendScriptLine("!");
    session().sendScriptLine(" pppoe password secret");
    // An empty line still goes out, as a lone CR.
    session().sendScriptLine("");
    const QByteArray expected = "!\r pppoe password secret\r\r";
    EXPECT_EQ(far->read(expected.size()), expected);
    EXPECT_TRUE(debug().Display.lines().isEmpty());
}

TEST_P(SendTest, NoLinkSendsNothingButStillTracesAndResets) {
    session().useLink(nullptr);
    debug().Display.clear();
    session().sendCommand("get-wan\r");
    session().sendScriptLine("line");
    EXPECT_EQ(debug().Display.lines().size(), 1);
    EXPECT_TRUE(far->readRest().isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_P(SendTest, ARequestSentFromInsideTheReaderStartsAnEmptyVector) {
    bool sent = false;
    session().readerTap = [&](const LineTokens& v) {
        if (v[0] == "go" && !sent) {
            sent = true;
            // Sending empties the session's entries while the reader is still at work on this
            // line, so the reader must hold its own copy.
            session().sendCommand("next\r");
            EXPECT_EQ(session().tokenCount(), 0);
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(session().tokenVector()[i].isEmpty()) << i;
            }
            // The reader's own copy of the line is untouched.
            EXPECT_EQ(v[1], QByteArray("a"));
            EXPECT_EQ(v[3], QByteArray("c"));
        }
    };
    far->write("go a b c\r");
    ASSERT_TRUE(waitUntil([&] { return sent; }));
    EXPECT_EQ(far->read(5), QByteArray("next\r"));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, SendTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

TEST_F(WindowTest, AWriteOnAClosedSerialPortShowsTheErrorAndChangesNothingElse) {
    SerialFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    session().closeLink();
    debug().Display.clear();
    debug().Edit1.setText("get-wan");
    session().Request_Code = RequestCode::Service;
    debug().Button2.click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Unable to write to com port"));
    EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{"Send_Message : get-wan\r"});
    EXPECT_EQ(session().Request_Code, RequestCode::Service);
    EXPECT_EQ(session().linkKind(), LinkKind::Serial);
    EXPECT_FALSE(main().BB_Disconnect.visible());
    EXPECT_TRUE(main().BB_Connect.visible());
}
