/*
 * Exercises the two send calls of the connection window over a serial and a TCP link. SendGetData
 * sends a command unchanged, traces it in the debug window and empties the first half of the
 * reader's token vector; SendPutData appends a carriage return and leaves both trace and vector
 * alone. The tests look at what arrives at the far end, at the trace, and at argc and argv.
 */
#include <algorithm>
#include <array>

#include "tests/support/link_fixture.h"
#include "tests/support/recording_link.h"

namespace {

class SendTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        far = makeFarEnd(GetParam());
        ASSERT_TRUE(far->attach(conn()));
        // Attaching may have traced lines of its own, and the tests compare the whole display.
        debug().Display.clear();
    }
    std::unique_ptr<FarEnd> far;
};

struct SendCase {
    const char* name;
    QByteArray command;
    QByteArray traced;
};

// A password is traced as eight asterisks whatever its length, so 6 and 16 characters look alike,
// and everything after the user name counts as password, blanks included. The final CR stays. The
// command word must match as a whole: start-loginx is traced as it is.
const SendCase kSendCases[] = {
    {"request", "get-lan\r", "Send_Message : get-lan\r"},
    {"lone_question_mark", "?", "Send_Message : ?"},
    {"single_blank", " ", "Send_Message :  "},
    {"escape", "\x1b", "Send_Message : \x1b"},
    {"login_password_masked", "start-login admin s3cret\r",
     "Send_Message : start-login admin ********\r"},
    {"login_password_with_blank", "start-login admin my pass\r",
     "Send_Message : start-login admin ********\r"},
    {"login_long_password", "start-login op abcdefghijklmnop\r",
     "Send_Message : start-login op ********\r"},
    {"login_without_password", "start-login admin\r", "Send_Message : start-login admin\r"},
    {"not_a_login", "start-loginx a b\r", "Send_Message : start-loginx a b\r"},
};

}  // namespace

TEST_P(SendTest, SendGetDataSendsTheCommandAsGivenAndTracesIt) {
    for (const SendCase& c : kSendCases) {
        SCOPED_TRACE(c.name);
        debug().Display.clear();
        conn().SendGetData(c.command);
        EXPECT_EQ(far->read(c.command.size()), c.command);
        EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{c.traced});
    }
    EXPECT_TRUE(far->readRest().isEmpty());
}

TEST_P(SendTest, SendGetDataResetsTheFirstHalfOfTheVector) {
    conn().argv.fill("old");
    conn().argc = 7;
    conn().SendGetData("get-wan\r");
    EXPECT_EQ(conn().argc, 0);
    // The border is written as 1024 here and as kArgvSize / 2 in the next test, so both hold only
    // while the vector has 2048 entries.
    for (int i = 0; i < kArgvSize; ++i) {
        ASSERT_EQ(conn().argv[i], QByteArray(i < 1024 ? "" : "old")) << "entry " << i;
    }
}

// Whoever wrote an entry and however long ago: a send empties it when it lies in the first
// half, and never touches the second half.
TEST_F(WindowTest, EverySendEmptiesWhatWasWrittenInTheFirstHalf) {
    RecordingLink link(conn());
    struct Round {
        QList<int> written;
        int receivedTokens;
    };
    // Entries 1023 and 1024 lie on either side of the border. A received line of 1100 tokens
    // crosses it: the send empties 0 to 1023, while 1024 to 1099 keep their tokens through the
    // later rounds. That is why expected is carried from round to round.
    const Round rounds[] = {
        {{0, 1, 2}, 0}, {{5, 1023, 1024, kArgvSize - 1}, 0},
        {{7}, 0},       {{}, 0},
        {{1500, 3}, 0}, {{}, 1100},
        {{0}, 0},       {{}, 2},
    };
    std::array<QByteArray, kArgvSize> expected;
    const Targv& argv = conn().argv;
    for (const Round& round : rounds) {
        const QByteArray text = "r" + QByteArray::number(&round - rounds);
        SCOPED_TRACE(text.constData());
        for (const int i : round.written) {
            conn().argv[i] = text;
            expected[i] = text;
        }
        QList<QByteArray> tokens;
        for (int i = 0; i < round.receivedTokens; ++i) {
            tokens.append(text + "." + QByteArray::number(i));
            expected[i] = tokens.last();
        }
        if (!tokens.isEmpty()) {
            link.write(tokens.join(' ') + "\r");
        }
        conn().SendGetData(" ");
        std::fill(expected.begin(), expected.begin() + kArgvSize / 2, QByteArray());
        for (int i = 0; i < kArgvSize; ++i) {
            ASSERT_EQ(argv[i], expected[i]) << "entry " << i;
        }
    }
}

TEST_P(SendTest, SendPutDataAddsOneCrAndIsNeverTraced) {
    conn().argc = 3;
    conn().argv[0] = "kept";
    conn().SendPutData("!");
    conn().SendPutData(" pppoe password secret");
    conn().SendPutData("");
    // An empty line still gets its CR, hence the two at the end.
    const QByteArray expected = "!\r pppoe password secret\r\r";
    EXPECT_EQ(far->read(expected.size()), expected);
    EXPECT_TRUE(debug().Display.lines().isEmpty());
    EXPECT_EQ(conn().argc, 3);
    EXPECT_EQ(conn().argv[0], QByteArray("kept"));
}

TEST_P(SendTest, NoLinkKindSendsNothingButStillTracesAndResets) {
    for (qint32 kind : {0, 99, 102}) {
        conn().Link_Type = kind;
        conn().argc = 2;
        conn().SendGetData("get-wan\r");
        conn().SendPutData("line");
        EXPECT_EQ(conn().argc, 0);
    }
    // One trace for each of the three kinds, from SendGetData alone.
    EXPECT_EQ(debug().Display.lines().size(), 3);
    EXPECT_TRUE(far->readRest().isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_P(SendTest, ARequestSentFromInsideTheReaderStartsAnEmptyVector) {
    bool sent = false;
    conn().readerTap = [&](const LineTokens& v) {
        if (v[0] == "go" && !sent) {
            sent = true;
            conn().SendGetData("next\r");
            EXPECT_EQ(conn().argc, 0);
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(conn().argv[i].isEmpty()) << i;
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
    // Chosen without opening the port, so the write that the click starts has to fail.
    conn().Link_Type = TF_Connection::LinkSerial;
    debug().Edit1.setText("get-wan");
    conn().Request_Code = RequestCode::Service;
    debug().Button2.click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Unable to write to com port"));
    // The trace appears although the write failed, but the request code, link kind and buttons
    // must stay as they were, since no request went out.
    EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{"Send_Message : get-wan\r"});
    EXPECT_EQ(conn().Request_Code, RequestCode::Service);
    EXPECT_EQ(conn().Link_Type, TF_Connection::LinkSerial);
    EXPECT_FALSE(main().BB_Disconnect.visible());
    EXPECT_TRUE(main().BB_Connect.visible());
}
