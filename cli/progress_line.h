#pragma once

#include <QByteArray>
#include <QString>

// One line on standard error that says what a target's flow does now, rewritten step by step:
// only on a terminal, and only for a flow that runs alone (among several, the pool keeps the
// run's own progress line).
class ProgressLine {
public:
    explicit ProgressLine(const QString& target);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void say(const QString& step);
    void clear();

private:
    bool m_on;
    QByteArray m_target;
    bool m_shown = false;
};
