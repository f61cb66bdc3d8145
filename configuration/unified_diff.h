#pragma once

#include <QByteArray>
#include <QList>

// A unified diff (three lines of context) from one list of lines to another; empty when they
// are equal. Each printed line goes through show, so secrets can be masked after comparing.
QByteArray unifiedDiff(const QList<QByteArray>& from, const QList<QByteArray>& to,
                       const QByteArray& fromName, const QByteArray& toName,
                       QByteArray (*show)(const QByteArray&) = nullptr);
