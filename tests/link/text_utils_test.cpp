/*
 * Runs three text helpers of the link through tables of input and expected result: cutting at a
 * delimiter, removing blanks, and testing for a prefix. A failing row names its input, since each
 * loop runs many rows within one test.
 */
#include "tests/support/window_test.h"

namespace {

struct NumberTokenCase {
    QByteArray token;
    QByteArray delimiter;
    QByteArray result;
};

// The delimiter counts as a whole: ".." is not found in "1.2", which then comes back uncut, as it
// does for an empty delimiter. A leading delimiter gives an empty result.
const NumberTokenCase kNumberTokenCases[] = {
    {"031%01%99", "%", "031"}, {"192.168.1.1", ".", "192"},
    {"1.2.3.4", ".", "1"},     {"", "%", ""},
    {"%5", "%", ""},           {"12345", "%", "12345"},
    {"1.2", "", "1.2"},        {"1.2", "..", "1.2"},
};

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

struct IndexCase {
    QByteArray text;
    QByteArray name;
    int result;
    QByteArray trace;
};

// The trace holds the text cut to the name's length, then the name: "A-QX820" against the five
// characters of "QX820" is traced as "A-QX8". An empty name matches at 0.
const IndexCase kIndexCases[] = {
    {"QX820", "QX820", 0, "QX820 : QX820"},
    {"QX820-B", "QX820", 0, "QX820 : QX820"},
    {"QX810", "QX820", -1, "QX810 : QX820"},
    {"qx820", "QX820", -1, "qx820 : QX820"},
    {"A-QX820", "QX820", -1, "A-QX8 : QX820"},
    {"QX8", "QX820", -1, "QX8 : QX820"},
    {"", "QX820", -1, " : QX820"},
    {"anything", "", 0, " : "},
};

}  // namespace

TEST_F(WindowTest, NumberTokenCutsAtTheFirstDelimiter) {
    for (const NumberTokenCase& c : kNumberTokenCases) {
        EXPECT_EQ(conn().NumberToken(c.token, c.delimiter), c.result)
            << c.token.constData() << " / " << c.delimiter.constData();
    }
}

TEST_F(WindowTest, TrimBlankRemovesEveryBlankAndNothingElse) {
    for (const TrimCase& c : kTrimCases) {
        EXPECT_EQ(conn().Trim_Blank(c.text), c.result) << c.text.constData();
    }
}

TEST_F(WindowTest, IndexOfStrTestsThePrefixAndTracesEveryCall) {
    for (const IndexCase& c : kIndexCases) {
        SCOPED_TRACE(c.text.constData());
        debug().Display.clear();
        EXPECT_EQ(conn().IndexOfStr(c.text, c.name), c.result);
        EXPECT_EQ(debug().Display.lines(), QList<QByteArray>{c.trace});
    }
}
