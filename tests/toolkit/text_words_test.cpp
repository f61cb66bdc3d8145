/*
 * Checks two small text helpers by table: one cuts a text at a delimiter, the other takes out its
 * blanks.
 */
#include <gtest/gtest.h>

#include "toolkit/text_words.h"

namespace {

// Without the delimiter the whole token comes back; with the delimiter in front, the result is
// empty.
struct NumberTokenCase {
    QByteArray token;
    char delimiter;
    QByteArray result;
};

const NumberTokenCase kNumberTokenCases[] = {
    {"031%01%99", '%', "031"}, {"192.168.1.1", '.', "192"}, {"1.2.3.4", '.', "1"}, {"", '%', ""},
    {"%5", '%', ""},           {"12345", '%', "12345"},
};

// Blanks inside the text go as well, but a tab stays.
struct TrimCase {
    QByteArray text;
    QByteArray result;
};

const TrimCase kTrimCases[] = {
    {"   .   .   .   ", "..."},
    {"10 .1  .0  .1  ", "10.1.0.1"},
    {" a b ", "ab"},
    {"a\tb", "a\tb"},
    {"", ""},
};

}  // namespace

TEST(TextWords, TextBeforeCutsAtTheFirstDelimiter) {
    for (const NumberTokenCase& c : kNumberTokenCases) {
        EXPECT_EQ(textBefore(c.token, c.delimiter), c.result) << c.token.constData();
    }
}

TEST(TextWords, RemoveBlanksRemovesEveryBlankAndNothingElse) {
    for (const TrimCase& c : kTrimCases) {
        EXPECT_EQ(removeBlanks(c.text), c.result) << c.text.constData();
    }
}
