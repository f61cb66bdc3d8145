#include "configuration/unified_diff.h"

#include <QSet>
#include <vector>

#include "gateway/secret_mask.h"

namespace {

enum class Op { Same, Removed, Added };

struct Edit {
    Op op;
    int from;  // index in the first list (Same, Removed)
    int to;    // index in the second list (Same, Added)
};

// Past this many edits the middle is shown as removed and added whole: still a correct diff,
// with memory bounded by the square of the limit.
constexpr int kMostEdits = 2000;

// The shortest edit script (Myers) of a[lo..] and b[lo..] before their common tails: each step
// keeps the furthest reach on every diagonal it can reach, and the kept steps lead back from
// the end to the start.
std::vector<Edit> middleEdit(const QList<QByteArray>& a, const QList<QByteArray>& b, int lo,
                             int aEnd, int bEnd) {
    const int n = aEnd - lo;
    const int m = bEnd - lo;
    const int most = qMin(n + m, kMostEdits);
    // Step d reads diagonals -d-1 .. d+1 of the step before; each kept row covers those.
    std::vector<std::vector<int>> trace;
    std::vector<int> v(2 * most + 3, 0);
    const int offset = most + 1;
    bool done = n == 0 && m == 0;
    for (int d = 0; d <= most && !done; ++d) {
        trace.emplace_back(v.begin() + offset - d - 1, v.begin() + offset + d + 2);
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                        ? v[offset + k + 1]
                        : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[lo + x] == b[lo + y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
    }
    std::vector<Edit> edits;
    if (!done) {
        for (int i = 0; i < n; ++i) {
            edits.push_back({Op::Removed, lo + i, lo});
        }
        for (int j = 0; j < m; ++j) {
            edits.push_back({Op::Added, aEnd, lo + j});
        }
        return edits;
    }
    int x = n;
    int y = m;
    for (int d = static_cast<int>(trace.size()) - 1; d >= 0; --d) {
        // trace[d][i] holds diagonal i - d - 1.
        const std::vector<int>& row = trace[d];
        const auto at = [&](int k) { return row[k + d + 1]; };
        const int k = x - y;
        const int prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int prevX = d == 0 ? 0 : at(prevK);
        const int prevY = d == 0 ? 0 : prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
            edits.push_back({Op::Same, lo + x, lo + y});
        }
        if (d > 0) {
            if (x == prevX) {
                edits.push_back({Op::Added, lo + x, lo + y - 1});
            } else {
                edits.push_back({Op::Removed, lo + x - 1, lo + y});
            }
            x = prevX;
            y = prevY;
        }
    }
    return {edits.rbegin(), edits.rend()};
}

std::vector<Edit> shortestEdit(const QList<QByteArray>& a, const QList<QByteArray>& b) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    int lo = 0;
    while (lo < n && lo < m && a[lo] == b[lo]) {
        ++lo;
    }
    int tail = 0;
    while (tail < n - lo && tail < m - lo && a[n - 1 - tail] == b[m - 1 - tail]) {
        ++tail;
    }
    std::vector<Edit> edits;
    for (int i = 0; i < lo; ++i) {
        edits.push_back({Op::Same, i, i});
    }
    const std::vector<Edit> middle = middleEdit(a, b, lo, n - tail, m - tail);
    edits.insert(edits.end(), middle.begin(), middle.end());
    for (int i = tail; i > 0; --i) {
        edits.push_back({Op::Same, n - i, m - i});
    }
    return edits;
}

QByteArray range(int start, int count) {
    // An empty range names the line before it.
    const int first = count == 0 ? start : start + 1;
    return count == 1 ? QByteArray::number(first)
                      : QByteArray::number(first) + "," + QByteArray::number(count);
}

}  // namespace

QByteArray unifiedDiff(const QList<QByteArray>& from, const QList<QByteArray>& to,
                       const QByteArray& fromName, const QByteArray& toName,
                       QByteArray (*show)(const QByteArray&), const HunkHeading& heading) {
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
        // A secret that changed looks the same masked on both sides: the new one says so.
        QSet<QByteArray> removedShown;
        for (int j = start; j < stop && show; ++j) {
            if (edits[j].op == Op::Removed) {
                removedShown.insert(show(from[edits[j].from]));
            }
        }
        QByteArray title;
        if (heading) {
            const Edit& first = edits[i];
            title = first.op == Op::Removed ? heading(true, first.from) : heading(false, first.to);
        }
        QByteArray body;
        for (int j = start; j < stop; ++j) {
            const Edit& e = edits[j];
            if (fromStart < 0) {
                fromStart = e.from;
                toStart = e.to;
            }
            const QByteArray& text = e.op == Op::Added ? to[e.to] : from[e.from];
            const char mark = e.op == Op::Same ? ' ' : e.op == Op::Removed ? '-' : '+';
            QByteArray shown = show ? show(text) : text;
            if (e.op == Op::Added && removedShown.contains(shown)) {
                shown.replace(kSecretMask, kChangedSecretMask);
            }
            body += mark + shown + '\n';
            fromCount += e.op != Op::Added ? 1 : 0;
            toCount += e.op != Op::Removed ? 1 : 0;
        }
        if (out.isEmpty()) {
            out = "--- " + fromName + "\n+++ " + toName + "\n";
        }
        out += "@@ -" + range(fromStart, fromCount) + " +" + range(toStart, toCount) + " @@" +
               (title.isEmpty() ? QByteArray() : " " + title) + "\n" + body;
        i = stop;
    }
    return out;
}
