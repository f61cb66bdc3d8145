#include "cli/waves.h"

#include <QStringList>
#include <algorithm>

namespace {

bool parseShare(const QString& text, int lowest, int highest, Share* share) {
    const bool percent = text.endsWith(QLatin1Char('%'));
    const QString digits = percent ? text.chopped(1) : text;
    // Plain decimal digits only: no sign, no blank, no other base.
    if (digits.isEmpty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
        return false;
    }
    share->value = digits.toInt();
    share->percent = percent;
    return share->value >= lowest && share->value <= (percent ? 100 : highest);
}

// How far a mark reaches into `targets`.
int reach(const Share& mark, int targets) {
    if (!mark.percent) {
        return qMin(mark.value, targets);
    }
    return static_cast<int>((qint64(targets) * mark.value + 99) / 100);
}

}  // namespace

bool parseWaves(const QString& text, QList<Share>* marks, QString* error) {
    marks->clear();
    for (const QString& part : text.split(QLatin1Char(','))) {
        Share mark;
        if (!parseShare(part.trimmed(), 1, 1000000, &mark)) {
            *error = QStringLiteral(
                         "--waves %1: each wave is a count of targets (1 or more) or a "
                         "percentage (1%-100%), separated by commas")
                         .arg(text);
            return false;
        }
        *marks << mark;
    }
    return true;
}

bool parseMaxFail(const QString& text, Share* limit, QString* error) {
    if (!parseShare(text.trimmed(), 0, 1000000, limit)) {
        *error = QStringLiteral(
                     "--max-fail %1: a number of targets (0 or more) or a percentage "
                     "of them (0%-100%)")
                     .arg(text);
        return false;
    }
    return true;
}

QList<int> planWaves(const QList<Share>& marks, int targets) {
    QList<int> waves;
    int reached = 0;
    for (const Share& mark : marks) {
        const int next = reach(mark, targets);
        if (next > reached) {
            waves << next - reached;
            reached = next;
        }
    }
    if (reached < targets) {
        waves << targets - reached;
    }
    return waves;
}

bool exceedsFailLimit(const Share& limit, int failures, int targets) {
    if (!limit.percent) {
        return failures > limit.value;
    }
    return qint64(failures) * 100 > qint64(limit.value) * targets;
}
