#include <gtest/gtest.h>

#include <QList>

#include "gateway/receive_framer.h"

namespace {

// A framer over its own vector, as the session holds one, counting what it reports.
class ReceiveFramerTest : public ::testing::Test {
protected:
    void SetUp() override {
        framer.onLine = [this] { ++lines; };
        framer.onFlood = [this] { ++floods; };
    }

    // Feeds the bytes one at a time and returns the most the framer held meanwhile.
    qsizetype feed(const QByteArray& bytes) {
        qsizetype most = framer.heldBytes();
        for (const char b : bytes) {
            framer.readerByte(b);
            most = qMax(most, framer.heldBytes());
        }
        return most;
    }

    // What the entries the framer may have written hold, counted one by one.
    qsizetype entryBytes() const {
        qsizetype bytes = 0;
        for (int i = 0; i < argv.held(); ++i) {
            bytes += argv[i].size();
        }
        return bytes;
    }

    Targv argv;
    qint32 argc = 0;
    QByteArray token;
    ReceiveFramer framer{argv, argc, token};
    int lines = 0;
    int floods = 0;
};

}  // namespace

// 2,048 tokens of more than kTokenLimit each, with no line end: without a bound in bytes the
// line would hold 8 MiB; the framer never holds more than kLineBytes, and says it was flooded.
TEST_F(ReceiveFramerTest, AFloodOfHugeTokensStaysUnderTheLinesByteBound) {
    const QByteArray huge(ReceiveFramer::kTokenLimit + 100, 'x');
    qsizetype most = 0;
    for (int i = 0; i < kArgvSize; ++i) {
        most = qMax(most, feed(huge + ' '));
    }
    EXPECT_LE(most, ReceiveFramer::kLineBytes);
    EXPECT_GT(most, ReceiveFramer::kLineBytes - ReceiveFramer::kTokenLimit);
    EXPECT_EQ(floods, 1);
    EXPECT_EQ(lines, 0);
    EXPECT_TRUE(framer.flooded());
    EXPECT_EQ(framer.heldBytes(), 0);
    EXPECT_EQ(entryBytes(), 0);
    // Nothing more is taken until the framer starts afresh.
    feed("late\r");
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(framer.heldBytes(), 0);
    framer.reset();
    feed("fresh\r");
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(argv[0], QByteArray("fresh"));
    EXPECT_FALSE(framer.flooded());
}

// The bound is far above any line of the gateway's: one just under it is read whole.
TEST_F(ReceiveFramerTest, ALineJustUnderTheBoundIsReadWhole) {
    const qsizetype tokens = ReceiveFramer::kLineBytes / ReceiveFramer::kTokenLimit - 1;
    QByteArray line;
    for (qsizetype i = 0; i < tokens; ++i) {
        line += QByteArray(ReceiveFramer::kTokenLimit, 'a' + static_cast<char>(i % 26)) + ' ';
    }
    feed(line + '\n');
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(floods, 0);
    EXPECT_EQ(framer.heldBytes(), tokens * ReceiveFramer::kTokenLimit);
}

// What the framer counts is what its entries hold, through lines that leave entries behind
// and commands that empty the first half of the vector.
TEST_F(ReceiveFramerTest, HeldBytesFollowTheEntriesThroughLinesAndCommands) {
    QByteArray longLine;
    for (int i = 0; i < 1500; ++i) {
        longLine += "token" + QByteArray::number(i) + ' ';
    }
    const struct {
        const char* step;
        QByteArray bytes;  // empty: a command is sent
    } steps[] = {
        {"a long line", longLine + '\r'},
        {"a short line over it", "ab cdefgh\n"},
        {"a command", {}},
        {"a line after the command", "x y z\r"},
        {"a token not yet ended", "pending"},
        {"a command with a token pending", {}},
        {"the token ended", " more\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        if (s.bytes.isEmpty()) {
            framer.clearForCommand();
        } else {
            feed(s.bytes);
        }
        EXPECT_EQ(framer.heldBytes(), entryBytes() + token.size());
    }
    EXPECT_EQ(floods, 0);
}

// Status lines share the token: a flood of them is cut per line and never floods.
TEST_F(ReceiveFramerTest, StatusLinesAreCutPerLine) {
    QList<QByteArray> statusLines;
    framer.onStatusLine = [&](const QByteArray& line) { statusLines << line; };
    for (int i = 0; i < 100; ++i) {
        for (const char b : QByteArray(ReceiveFramer::kTokenLimit * 2, 's') + '\r') {
            framer.statusByte(b, false);
            ASSERT_LE(framer.heldBytes(), ReceiveFramer::kTokenLimit);
        }
    }
    EXPECT_EQ(statusLines.size(), 100);
    EXPECT_EQ(statusLines.last().size(), ReceiveFramer::kTokenLimit);
    EXPECT_EQ(floods, 0);
}
