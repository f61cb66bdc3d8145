/*
 * Turns two lists of lines into unified diff text. shortestEdit first reduces the pair to one
 * ordered script of kept, removed and added lines; unifiedDiff then walks that script, groups
 * nearby changes into hunks and counts their lines, and range writes the numbers of a hunk header.
 * Indexes count from 0 until range turns them into line numbers. Equal lists give an empty result,
 * without the two name lines.
 */
#include "cli/unified_diff.h"

#include <vector>

namespace {

enum class Op { Same, Removed, Added };

// The index of the list an edit does not touch still counts: it tells how many lines of that list
// come before the edit, and a hunk may take its start from it.
struct Edit {
    Op op;
    int from;  // index in the first list (Same, Removed)
    int to;    // index in the second list (Same, Added)
};

// The shortest edit script (Myers): each step keeps the furthest reach on every diagonal,
// and the kept rows lead back from the end to the start.
std::vector<Edit> shortestEdit(const QList<QByteArray>& a, const QList<QByteArray>& b) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    const int max = n + m;
    const int offset = max + 1;
    // Diagonal k is x - y and runs from -max to max; the two spare cells keep k - 1 and k + 1
    // inside the vector. The zeros let step 0 begin at x = 0.
    std::vector<int> v(2 * max + 3, 0);
    std::vector<std::vector<int>> trace;
    for (int d = 0; d <= max; ++d) {
        // Copied before the step changes it, so trace[d] holds the reaches after d - 1 edits,
        // which the way back needs.
        trace.push_back(v);
        bool done = false;
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                        ? v[offset + k + 1]
                        : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        if (done) {
            break;
        }
    }
    std::vector<Edit> edits;
    int x = n;
    int y = m;
    // For [A, B] against [A, C] the way back meets C added at d = 2, B removed at d = 1 and A kept
    // at d = 0; the reversed copy returned puts them in reading order.
    for (int d = static_cast<int>(trace.size()) - 1; d >= 0; --d) {
        const std::vector<int>& row = trace[d];
        const int k = x - y;
        const int prevK =
            (k == -d || (k != d && row[offset + k - 1] < row[offset + k + 1])) ? k + 1 : k - 1;
        // At step 0 prevK is 1 and prevY is -1, so x > prevX alone ends the walk over the common
        // start.
        const int prevX = d == 0 ? 0 : row[offset + prevK];
        const int prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
            edits.push_back({Op::Same, x, y});
        }
        if (d > 0) {
            if (x == prevX) {
                edits.push_back({Op::Added, x, y - 1});
            } else {
                edits.push_back({Op::Removed, x - 1, y});
            }
            x = prevX;
            y = prevY;
        }
    }
    return {edits.rbegin(), edits.rend()};
}

QByteArray range(int start, int count) {
    // An empty range names the line before it.
    const int first = count == 0 ? start : start + 1;
    // Start 4 gives "5,3" for three lines, "5" for one and "4,0" for none.
    return count == 1 ? QByteArray::number(first)
                      : QByteArray::number(first) + "," + QByteArray::number(count);
}

}  // namespace

QByteArray unifiedDiff(const QList<QByteArray>& from, const QList<QByteArray>& to,
                       const QByteArray& fromName, const QByteArray& toName,
                       QByteArray (*show)(const QByteArray&)) {
    constexpr int kContext = 3;
    const std::vector<Edit> edits = shortestEdit(from, to);
    const int size = static_cast<int>(edits.size());
    QByteArray out;
    int i = 0;
    while (i < size) {
        while (i < size && edits[i].op == Op::Same) {
            ++i;
        }
        if (i == size) {
            break;
        }
        // A hunk runs from the context before the first change to the context after the
        // last change that is no more than two contexts away from the next one.
        const int start = qMax(0, i - kContext);
        int end = i;
        int sameRun = 0;
        for (int j = i; j < size; ++j) {
            if (edits[j].op == Op::Same) {
                // Changes at edits 10 and 17 have six kept lines between them and share a hunk.
                // With the second at 18, the seventh kept line ends the hunk after edit 13 and the
                // next hunk starts at 15, so hunks do not overlap.
                if (++sameRun > 2 * kContext) {
                    break;
                }
            } else {
                sameRun = 0;
                end = j;
            }
        }
        const int stop = qMin(size, end + 1 + kContext);
        int fromStart = -1, toStart = -1, fromCount = 0, toCount = 0;
        QByteArray body;
        for (int j = start; j < stop; ++j) {
            const Edit& e = edits[j];
            if (fromStart < 0) {
                fromStart = e.from;
                toStart = e.to;
            }
            const QByteArray& text = e.op == Op::Added ? to[e.to] : from[e.from];
            const char mark = e.op == Op::Same ? ' ' : e.op == Op::Removed ? '-' : '+';
            // The lines were compared as they are and show alters only what is printed, so two
            // lines it renders alike can still appear as removed and added. A null show prints the
            // raw text.
            body += mark + (show ? show(text) : text) + '\n';
            fromCount += e.op != Op::Added ? 1 : 0;
            toCount += e.op != Op::Removed ? 1 : 0;
        }
        if (out.isEmpty()) {
            out = "--- " + fromName + "\n+++ " + toName + "\n";
        }
        out +=
            "@@ -" + range(fromStart, fromCount) + " +" + range(toStart, toCount) + " @@\n" + body;
        i = stop;
    }
    return out;
}
