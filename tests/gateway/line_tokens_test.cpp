/*
 * Checks from one table how a line is split into words and how those words are joined again.
 */
#include <gtest/gtest.h>

#include "gateway/line_tokens.h"

// A line, its words, and its words joined by one blank.
struct WordsCase {
    QByteArray line;
    QList<QByteArray> words;
    QByteArray joined;
};

// A tab stays inside its word. The row with NUL bytes passes its length, 7, because a plain
// literal would end at the first NUL.
TEST(LineWords, BlanksAndNulBytesSeparateWordsAndEmptyOnesAreDropped) {
    const WordsCase cases[] = {
        {"", {}, ""},
        {"   ", {}, ""},
        {"voice-port 0/0", {"voice-port", "0/0"}, "voice-port 0/0"},
        {"  ip  address\t10.0.0.1  ", {"ip", "address\t10.0.0.1"}, "ip address\t10.0.0.1"},
        {QByteArray("a\0\0b \0c", 7), {"a", "b", "c"}, "a b c"},
        {"!", {"!"}, "!"},
    };
    for (const WordsCase& c : cases) {
        EXPECT_EQ(splitWords(c.line), c.words) << c.line.constData();
        EXPECT_EQ(joinedWords(c.line), c.joined) << c.line.constData();
    }
}
