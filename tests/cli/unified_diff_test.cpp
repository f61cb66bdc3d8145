/*
 * Checks unifiedDiff in two ways: against exact expected text for small fixed inputs, and by
 * applying its output to the first list and comparing the result with the second. lines() builds
 * the line lists and also splits the diff for patch(), which does the applying. patch() reads only
 * the old side of a hunk header, so wrong numbers on the new side show up in the exact texts
 * alone.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "configuration/unified_diff.h"

namespace {

// A final newline leaves an empty last piece, which is dropped: "a\nb\n" gives two lines and an
// empty text gives an empty list.
QList<QByteArray> lines(const char* text) {
    QList<QByteArray> out = QByteArray(text).split('\n');
    if (!out.isEmpty() && out.last().isEmpty()) {
        out.removeLast();
    }
    return out;
}

// Applies a unified diff to the first list, checking every context and removed line.
bool patch(const QList<QByteArray>& from, const QByteArray& diff, QList<QByteArray>* to) {
    QList<QByteArray> out;
    int at = 0;
    const QList<QByteArray> rows = lines(diff.constData());
    for (int i = 2; i < rows.size(); ++i) {
        const QByteArray& row = rows[i];
        if (row.startsWith("@@")) {
            const QByteArray range = row.split(' ')[1].mid(1);
            const int start = range.split(',')[0].toInt();
            const int count = range.contains(',') ? range.split(',')[1].toInt() : 1;
            // Positions count from 1, so -2,7 starts at index 1. With a count of 0 the position is
            // the line to add after, so -5,0 first copies five lines.
            const int first = count == 0 ? start : start - 1;
            while (at < first) {
                out << from[at++];
            }
            continue;
        }
        const QByteArray text = row.mid(1);
        // An added row takes nothing from the first list. Context and removed rows each use up one
        // line of it, which must match.
        if (row[0] == '+') {
            out << text;
        } else if (at >= from.size() || from[at++] != text) {
            return false;
        } else if (row[0] == ' ') {
            out << text;
        }
    }
    while (at < from.size()) {
        out << from[at++];
    }
    *to = out;
    return true;
}

struct DiffCase {
    const char* name;
    const char* from;
    const char* to;
    const char* diff;
};

const DiffCase kCases[] = {
    {"Equal", "a\nb\n", "a\nb\n", ""},
    {"OneLineChangedAmidContext", "1\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\nfive\n6\n7\n8\n",
     "--- old\n+++ new\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
    {"IntoNothing", "", "a\n", "--- old\n+++ new\n@@ -0,0 +1 @@\n+a\n"},
    {"AllRemoved", "a\nb\n", "", "--- old\n+++ new\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
    {"AddedAtTheEnd", "a\nb\n", "a\nb\nc\n", "--- old\n+++ new\n@@ -1,2 +1,3 @@\n a\n b\n+c\n"},
    {"FarChangesMakeTwoHunks", "a\n1\n2\n3\n4\n5\n6\n7\n8\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\n8\nB\n",
     "--- old\n+++ new\n@@ -1,4 +1,4 @@\n-a\n+A\n 1\n 2\n 3\n@@ -7,4 +7,4 @@\n 6\n 7\n "
     "8\n-b\n+B\n"},
    {"NearChangesShareAHunk", "a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n",
     "--- old\n+++ new\n@@ -1,8 +1,8 @@\n-a\n+A\n 1\n 2\n 3\n 4\n 5\n 6\n-b\n+B\n"},
};

class UnifiedDiffTest : public ::testing::TestWithParam<DiffCase> {};

}  // namespace

TEST_P(UnifiedDiffTest, PrintsTheHunksOfAUnifiedDiff) {
    const DiffCase& c = GetParam();
    EXPECT_EQ(unifiedDiff(lines(c.from), lines(c.to), "old", "new"), QByteArray(c.diff));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnifiedDiffTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnifiedDiff, EveryDiffTurnsTheFirstListIntoTheSecond) {
    // The fixed seed repeats the same 300 rounds on every run. Drawing from four letters makes
    // many duplicate lines, where a diff can match the wrong ones.
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        QList<QByteArray> from, to;
        const int n = random.bounded(30);
        for (int i = 0; i < n; ++i) {
            from << QByteArray(1, static_cast<char>('a' + random.bounded(4)));
        }
        for (const QByteArray& line : from) {
            if (random.bounded(4) != 0) {
                to << line;
            }
            if (random.bounded(5) == 0) {
                to << QByteArray(1, static_cast<char>('a' + random.bounded(6)));
            }
        }
        const QByteArray diff = unifiedDiff(from, to, "old", "new");
        EXPECT_EQ(diff.isEmpty(), from == to) << round;
        if (from == to) {
            continue;
        }
        QList<QByteArray> patched;
        ASSERT_TRUE(patch(from, diff, &patched)) << round << "\n" << diff.constData();
        EXPECT_EQ(patched, to) << round << "\n" << diff.constData();
    }
}

TEST(UnifiedDiff, ComparesTheLinesButPrintsThemThroughTheFilter) {
    const auto hide = [](const QByteArray& line) {
        return line.startsWith("sip-password ") ? QByteArray("sip-password <secret>") : line;
    };
    // Both lines read the same once filtered, so the added one is marked as changed.
    const QByteArray diff = unifiedDiff({"sip-password one"}, {"sip-password two"}, "a", "b", hide);
    EXPECT_EQ(diff, QByteArray("--- a\n+++ b\n@@ -1 +1 @@\n-sip-password <secret>\n"
                               "+sip-password <secret, changed>\n"));
}

TEST(UnifiedDiff, TwoLongUnrelatedListsStillMakeACorrectDiff) {
    QList<QByteArray> from, to;
    for (int i = 0; i < 6000; ++i) {
        from << "old " + QByteArray::number(i);
        to << "new " + QByteArray::number(i);
    }
    // The lists now share one line, at index 2999 in the first and 3000 in the second.
    to.insert(3000, "old 2999");
    const QByteArray diff = unifiedDiff(from, to, "old", "new");
    QList<QByteArray> patched;
    ASSERT_TRUE(patch(from, diff, &patched));
    EXPECT_EQ(patched, to);
}
