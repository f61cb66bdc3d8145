#pragma once

#include <QList>
#include <QString>

// A rollout in waves: --waves LIST marks how far each wave reaches into the selected targets
// (in their order), as a count or a percentage of them, e.g. 1,10%,50%,100%; --max-fail N or
// P% says how many failures may come before no further wave starts.

// A count of targets, or a percentage of them.
struct Share {
    int value = 0;
    bool percent = false;
};

// "1,10%,50%,100%": counts of at least 1, percentages from 1 to 100. False with the reason.
bool parseWaves(const QString& text, QList<Share>* marks, QString* error);
// "N" or "P%", N at least 0, P from 0 to 100. False with the reason.
bool parseMaxFail(const QString& text, Share* limit, QString* error);

// The number of targets in each wave, in order, for `targets` targets. A mark reaches that
// far from the start (a percentage rounded up); a mark that reaches no further than the one
// before makes no wave, and targets beyond the last mark make a last wave of their own.
QList<int> planWaves(const QList<Share>& marks, int targets);

// Whether `failures` among `targets` are more than the limit allows.
bool exceedsFailLimit(const Share& limit, int failures, int targets);
