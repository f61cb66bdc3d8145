#include "tests/support/link_fixture.h"

namespace {

class DebugConsoleTest : public WindowTest {
protected:
    // Cleared after attaching, so the exact listings below hold nothing but the lines of the test
    // itself.
    void SetUp() override {
        ASSERT_TRUE(far.attach(session()));
        debug().Display.clear();
    }
    TcpFarEnd far;
};

}  // namespace

TEST_F(DebugConsoleTest, ClearEmptiesTheLogAndLaterLinesStartANewOne) {
    session().sendCommand("get-wan\r");
    debug().Button1.click();
    EXPECT_TRUE(debug().Display.lines().isEmpty());
    session().sendCommand("get-lan\r");
    EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{"Send_Message : get-lan\r"});
}

TEST_F(DebugConsoleTest, SendWithAnEmptyLineSendsOneCr) {
    // Set to another value first, so that finding Wan afterwards proves that the send changed it.
    session().Request_Code = RequestCode::Model;
    debug().Button2.click();
    EXPECT_EQ(far.read(1), QByteArray("\r"));
    EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{"Send_Message : \r"});
    EXPECT_EQ(session().Request_Code, RequestCode::Wan);
}

TEST_F(DebugConsoleTest, ATypedCommandIsSentAsTypedAndKept) {
    debug().Edit1.setText("get-version x ");
    debug().Button2.click();
    // The 14 typed characters, trailing blank included, plus the CR.
    EXPECT_EQ(far.read(15), QByteArray("get-version x \r"));
    EXPECT_EQ(debug().Edit1.text(), QByteArray("get-version x "));
}

TEST_F(DebugConsoleTest, ATypedLoginIsSentWithItsPasswordButLoggedMasked) {
    debug().Edit1.setText("start-login admin topsecret");
    debug().Button2.click();
    EXPECT_EQ(far.read(28), QByteArray("start-login admin topsecret\r"));
    EXPECT_EQ(debug().Display.lines(),
              QList<QByteArray>{"Send_Message : start-login admin <secret>\r"});
}

TEST_F(DebugConsoleTest, TheVectorListingRightAfterASendHoldsOneEmptyEntry) {
    session().sendCommand("get-wan\r");
    debug().Display.clear();
    debug().Button3.click();
    // A send leaves a single empty word, ready for the answer.
    EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{"argv[0] : "});
}

TEST_F(DebugConsoleTest, TheVectorListingShowsAPartLineAndMasksALoginPassword) {
    struct Case {
        const char* name;
        QByteArray partLine;
        QList<QByteArray> listing;
    };
    const Case cases[] = {
        {"plain",
         "ip address 10.0.0.1 ",
         {"argv[0] : ip", "argv[1] : address", "argv[2] : 10.0.0.1", "argv[3] : "}},
        {"login",
         "start-login admin secret more ",
         {"argv[0] : start-login", "argv[1] : admin", "argv[2] : <secret>", "argv[3] : <secret>",
          "argv[4] : <secret>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session().sendCommand("x");
        debug().Display.clear();
        const quint64 target = session().bytesReceived() + c.partLine.size();
        far.write(c.partLine);
        ASSERT_TRUE(waitUntil([&] { return session().bytesReceived() == target; }));
        debug().Button3.click();
        EXPECT_EQ(debug().Display.lines(), c.listing);
        far.write("\r");
        ASSERT_TRUE(waitUntil([&] { return session().bytesReceived() == target + 1; }));
    }
}

TEST_F(DebugConsoleTest, LinesLoggedWhileHiddenAreThereWhenShown) {
    EXPECT_FALSE(debug().visible());
    session().sendCommand("get-lan\r");
    debug().show();
    EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{"Send_Message : get-lan\r"});
}
