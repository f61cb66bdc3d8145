#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// A unified diff (three lines of context) from one list of lines to another; empty when they
// are equal. Each printed line goes through show, so secrets can be masked after comparing.
// heading, when given, names what a hunk is about after its ranges ("@@ -4 +4 @@ VoIP"): it
// is asked for the hunk's first changed line, by its list (true: from) and index.
using HunkHeading = std::function<QByteArray(bool inFrom, int index)>;
QByteArray unifiedDiff(const QList<QByteArray>& from, const QList<QByteArray>& to,
                       const QByteArray& fromName, const QByteArray& toName,
                       QByteArray (*show)(const QByteArray&) = nullptr,
                       const HunkHeading& heading = {});
