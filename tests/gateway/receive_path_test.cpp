#include <QList>
#include <QTimer>

#include "tests/support/link_fixture.h"

namespace {

using Tokens = QList<QByteArray>;

struct ReaderCase {
    const char* name;
    QByteArray bytes;
    // Per reader call, the leading entries of the vector it was given.
    QList<Tokens> calls;
};

// A line end stores the pending token in the next entry, even an empty one, and leaves the entries
// after it alone. In the first case the CR thus gives get-wan, a and b, and the LF then empties
// entry 0 while a and b stay. The case with NUL bytes passes its length of 7, as the literal would
// otherwise end at the first NUL.
const ReaderCase kReaderCases[] = {
    {"crlf_line_gives_two_calls",
     "get-wan a b\r\n",
     {{"get-wan", "a", "b", ""}, {"", "a", "b", ""}}},
    {"leading_separators_yield_no_token", "  x\r", {{"x", ""}}},
    {"separator_before_line_end_leaves_empty_entry", "x y \r", {{"x", "y", ""}}},
    {"entries_of_an_earlier_line_stay",
     "a b c d\nw z\n",
     {{"a", "b", "c", "d"}, {"w", "z", "c", "d"}}},
    {"nul_separates_tab_does_not", QByteArray("a\0\0b\tc\r", 7), {{"a", "b\tc", ""}}},
    {"empty_line", "\n", {{""}}},
    {"cr_and_lf_each_end_a_line", "p\rq\n", {{"p"}, {"q"}}},
    {"a_shorter_token_replaces_a_longer_one_whole",
     "abcdefgh ij\nxy k\n",
     {{"abcdefgh", "ij", ""}, {"xy", "k", ""}}},
};

struct StatusCase {
    const char* name;
    QByteArray bytes;
    // The two lists differ in one case: a prompt right before the line end leaves an empty line on
    // serial but stays as text on TCP.
    Tokens serialLines;
    Tokens tcpLines;
};

const StatusCase kStatusCases[] = {
    {"plain_line", "abc\r\n", {"abc"}, {"abc"}},
    {"heading_gets_an_empty_line_before_it",
     "  System Information\r\n",
     {"", "  System Information"},
     {"", "  System Information"}},
    {"prompt_and_the_byte_after_it_are_dropped", "-- more -- x\r\n", {"x"}, {"x"}},
    {"prompt_right_before_the_line_end", "-- more --\r\n", {""}, {"-- more --"}},
    {"echoes_and_tags_are_not_shown",
     " get-wan-status \r\nget-gatekeeper-status\r\n!START-TAG!\r\n!END-TAG!\r\nok\r\n",
     {"ok"},
     {"ok"}},
    {"lines_are_kept_untrimmed", "  WAN  up \r\n\r\n", {"  WAN  up ", ""}, {"  WAN  up ", ""}},
    {"prompt_compare_is_case_sensitive", "-- MORE --x\r\n", {"-- MORE --x"}, {"-- MORE --x"}},
};

class ReceivePathTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        far = makeFarEnd(GetParam());
        ASSERT_TRUE(far->attach(session()));
        // Six entries cover the longest expected list, which has four. A test that sets its own
        // tap replaces this one, and the member calls then gets nothing more.
        session().readerTap = [this](const LineTokens& v) {
            Tokens first;
            for (int i = 0; i < 6; ++i) {
                first.append(v[i]);
            }
            calls.append(first);
        };
    }

    // Entries of earlier lines stay in the vector, so without a framing reset one case would leak
    // into the next.
    void reset() {
        session().resetFraming();
        main().M_State_Info.clear();
        calls.clear();
    }

    // Sends the bytes in two receive events, cut at split (0: all in one).
    void feed(const QByteArray& bytes, int split) {
        const QList<QByteArray> pieces =
            split == 0 ? QList<QByteArray>{bytes}
                       : QList<QByteArray>{bytes.left(split), bytes.mid(split)};
        for (const QByteArray& piece : pieces) {
            const quint64 target = session().bytesReceived() + piece.size();
            far->write(piece);
            ASSERT_TRUE(waitUntil([&] { return session().bytesReceived() == target; }));
        }
    }

    std::unique_ptr<FarEnd> far;
    QList<Tokens> calls;
};

}  // namespace

TEST_P(ReceivePathTest, ReaderModeCutsLinesAndTokensWhateverTheSplit) {
    for (const ReaderCase& c : kReaderCases) {
        // Split 0 sends everything at once; the others cut after each byte but the last, and so
        // also between a CR and its LF.
        for (int split = 0; split < c.bytes.size(); ++split) {
            SCOPED_TRACE(testing::Message() << c.name << " split at " << split);
            reset();
            feed(c.bytes, split);
            ASSERT_EQ(calls.size(), c.calls.size());
            for (int i = 0; i < calls.size(); ++i) {
                EXPECT_EQ(calls[i].mid(0, c.calls[i].size()), c.calls[i]) << "call " << i;
            }
            EXPECT_EQ(session().tokenCount(), 0);
        }
    }
}

TEST_P(ReceivePathTest, StatusModeCollectsWholeLinesWhateverTheSplit) {
    session().Status_Mode = true;
    for (const StatusCase& c : kStatusCases) {
        for (int split = 0; split < c.bytes.size(); ++split) {
            SCOPED_TRACE(testing::Message() << c.name << " split at " << split);
            reset();
            feed(c.bytes, split);
            EXPECT_EQ(main().M_State_Info.lines(), GetParam() ? c.serialLines : c.tcpLines);
            EXPECT_TRUE(calls.isEmpty());
        }
    }
    // Nothing is sent in reply, not even to a more prompt.
    EXPECT_TRUE(far->readRest().isEmpty());
}

TEST_P(ReceivePathTest, FollowUpRequestsGoOutOnceAfterTheFirstStatusEvent) {
    session().Status_Mode = true;
    session().Status_Follow_Up = true;
    feed("WAN\r\n", 0);
    // The first status event uses up the flag, so the second one below sends nothing.
    EXPECT_FALSE(session().Status_Follow_Up);
    const QByteArray expected = "get-gatekeeper-status\r  ";
    EXPECT_EQ(far->read(expected.size()), expected);
    feed("more\r\n", 0);
    EXPECT_TRUE(far->readRest().isEmpty());
    EXPECT_EQ(main().M_State_Info.lines(), (Tokens{"WAN", "more"}));
}

TEST_P(ReceivePathTest, FollowUpWaitsForStatusMode) {
    session().Status_Follow_Up = true;
    feed("x\r", 0);
    // Outside status mode the flag is kept and no request goes out.
    EXPECT_TRUE(session().Status_Follow_Up);
    EXPECT_TRUE(far->readRest().isEmpty());
}

TEST_P(ReceivePathTest, ATokenSplitAcrossAModeChangeContinues) {
    feed("get-", 0);
    session().Status_Mode = true;
    feed("wan-status\r\n", 0);
    // Joined with the waiting "get-", the line reads get-wan-status and is dropped as an echo, so
    // the part read before the mode change was not lost.
    EXPECT_TRUE(main().M_State_Info.lines().isEmpty());
    session().Status_Mode = false;
    feed("ab", 0);
    // Sending a command empties the entries but not the token still being read, so ab and c make
    // abc.
    session().sendCommand("x");
    feed("c\r", 0);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last()[0], QByteArray("abc"));
}

TEST_P(ReceivePathTest, LinesOfMoreThan2048TokensKeepTheFirst2048) {
    QByteArray line;
    // Ten tokens too many: t0 to t2057 go in, and t2047 is the last one kept.
    for (int i = 0; i < kArgvSize + 10; ++i) {
        line += "t" + QByteArray::number(i) + " ";
    }
    feed(line + "\r", 0);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(session().tokenVector()[0], QByteArray("t0"));
    EXPECT_EQ(session().tokenVector()[kArgvSize - 1], "t" + QByteArray::number(kArgvSize - 1));
    EXPECT_EQ(session().tokenCount(), 0);
}

TEST_P(ReceivePathTest, AFloodWithoutSeparatorsIsCappedPerToken) {
    // The 5000 bytes above the limit are dropped while the token stays open until the blank ends
    // it; the token after it is read as usual.
    const QByteArray flood(GatewaySession::kTokenLimit + 5000, 'z');
    feed(flood, 0);
    EXPECT_EQ(session().pendingToken().size(), GatewaySession::kTokenLimit);
    feed(" next\r", 0);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][0].size(), GatewaySession::kTokenLimit);
    EXPECT_EQ(calls[0][1], QByteArray("next"));
}

// Emptied entries keep a small room for the next token; a long token's is given back.
TEST_P(ReceivePathTest, EntriesEmptiedByACommandKeepOnlyASmallRoom) {
    const QByteArray longToken(1000, 'l');
    feed(longToken + " short " + longToken + "\r", 0);
    ASSERT_EQ(calls.size(), 1);
    session().sendCommand("x");
    feed("a\r", 0);
    const Targv& entries = session().tokenVector();
    EXPECT_EQ(entries[0], QByteArray("a"));
    for (int i = 0; i < entries.held(); ++i) {
        EXPECT_LE(entries[i].capacity(), kKeptRoom) << "entry " << i;
    }
    EXPECT_LE(session().pendingToken().capacity(), kKeptRoom);
}

// A message box opened by the reader runs events; bytes arriving meanwhile wait until the
// running handler has finished its own buffer.
TEST_P(ReceivePathTest, AHandlerNeverRunsInsideAnother) {
    QList<QByteArray> order;
    bool boxShown = false;
    session().readerTap = [&](const LineTokens& v) {
        order.append(v[0]);
        if (v[0] == "one" && !boxShown) {
            boxShown = true;
            messageBox("busy", "Error", MsgIcon::Error);
        }
    };
    boxes.whileOpen = [&] {
        far->write("three\r");
        const bool linkHasBytes = waitUntil([&] { return session().link()->bytesWaiting() > 0; });
        EXPECT_TRUE(linkHasBytes);
        EXPECT_EQ(order, (QList<QByteArray>{"one"}));
    };
    far->write("one\rtwo\r");
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QList<QByteArray>{"one", "two", "three"}));
}

// Many lines at once: the link hands them over a piece at a time, so other events run before
// the flood is all read, and the reader still sees every line, in order.
TEST_P(ReceivePathTest, AFloodOfLinesIsReadAPieceAtATimeInOrder) {
    const int lines = 10 * Link::kLineEndsPerPiece;
    QByteArray flood;
    QList<QByteArray> expected;
    for (int i = 0; i < lines; ++i) {
        expected.append(QByteArray::number(i));
        flood += expected.last() + "\r";
    }
    QList<QByteArray> order;
    qsizetype readBeforeOtherEvents = -1;
    QObject context;
    session().readerTap = [&](const LineTokens& v) {
        order.append(v[0]);
        if (order.size() == 1) {
            QTimer::singleShot(0, &context, [&] { readBeforeOtherEvents = order.size(); });
        }
    };
    far->write(flood);
    ASSERT_TRUE(waitUntil([&] { return order.size() == lines; }));
    EXPECT_EQ(order, expected);
    EXPECT_GE(readBeforeOtherEvents, 1);
    EXPECT_LT(readBeforeOtherEvents, lines);
    EXPECT_EQ(session().bytesReceived(), quint64(flood.size()));
}

TEST_P(ReceivePathTest, ClosingTheLinkWithLinesWaitingReadsNoneOfThem) {
    const QByteArray flood = QByteArray("x\r").repeated(10 * Link::kLineEndsPerPiece);
    int calls = 0;
    session().readerTap = [&](const LineTokens&) {
        if (++calls == 1) {
            session().closeLink();
        }
    };
    far->write(flood);
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    pumpFor(100);
    // The piece being read is read to its end.
    EXPECT_LE(calls, Link::kLineEndsPerPiece);
    EXPECT_LT(session().bytesReceived(), quint64(flood.size()));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ReceivePathTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

// A gateway sending tokens without end: the link is closed once the line's tokens reach the
// framer's bound, the window says why, and nothing of the flood is held.
TEST_F(WindowTest, AFloodOfHugeTokensClosesTheLinkAndSaysWhy) {
    useShortMessageTexts(main());
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    QList<SessionFailure> failures;
    QObject::connect(&session(), &GatewaySession::failed, &session(),
                     [&](const SessionFailure& f) { failures << f; });
    int lines = 0;
    session().readerTap = [&](const LineTokens&) { ++lines; };
    QByteArray flood;
    while (flood.size() < 2 * GatewaySession::kLineBytes) {
        flood += QByteArray(GatewaySession::kTokenLimit, 'f') + ' ';
    }
    far.write(flood);
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures[0].reason, SessionFailure::Reason::LineFlood);
    EXPECT_EQ(failures[0].number, GatewaySession::kLineBytes / 1024);
    EXPECT_FALSE(session().linkOpen());
    EXPECT_EQ(session().framedBytes(), 0);
    EXPECT_EQ(lines, 0);
    pumpFor(50);
    EXPECT_EQ(failures.size(), 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Warning"));
    EXPECT_EQ(boxes.shown[0].text,
              "line flood over " + QByteArray::number(GatewaySession::kLineBytes / 1024) + " KiB");
    EXPECT_TRUE(main().BB_Connect.visible());
}

// A gateway flooding the status page: the page keeps its last lines, each cut to a token's
// length, so what it holds stays bounded in bytes.
TEST_F(WindowTest, TheStatusPageKeepsItsLastLinesOfAFlood) {
    TcpFarEnd far;
    ASSERT_TRUE(far.attach(session()));
    session().Status_Mode = true;
    const int lines = SettingsPages::kStatusLines + 500;
    QByteArray flood;
    for (int i = 0; i < lines; ++i) {
        flood += QByteArray::number(i) + ' ' + QByteArray(GatewaySession::kTokenLimit, 's') + '\r';
    }
    far.write(flood);
    ASSERT_TRUE(
        waitUntil([&] { return session().bytesReceived() == quint64(flood.size()); }, 60000));
    const QList<QByteArray>& shown = main().M_State_Info.lines();
    ASSERT_EQ(shown.size(), SettingsPages::kStatusLines);
    EXPECT_TRUE(shown.last().startsWith(QByteArray::number(lines - 1) + ' '));
    EXPECT_EQ(shown.last().size(), GatewaySession::kTokenLimit);
}

TEST(ReceivePieces, WindowsDestroyedWithLinesWaitingTakeNoneOfThem) {
    for (const bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        FakeMessageBoxes boxes;
        const std::unique_ptr<FarEnd> far = makeFarEnd(serial);
        const QByteArray flood = QByteArray("x\r").repeated(10 * Link::kLineEndsPerPiece);
        int calls = 0;
        {
            WindowSet windows;
            ASSERT_TRUE(far->attach(F_zorv_config_main->session()));
            F_zorv_config_main->session().readerTap = [&](const LineTokens&) { ++calls; };
            far->write(flood);
            ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        }
        const int read = calls;
        EXPECT_LT(read, flood.size() / 2);
        drainPostedEvents();
        pumpFor(50);
        EXPECT_EQ(calls, read);
    }
}
