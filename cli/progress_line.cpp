/*
 * Redraws one status line in place on standard error: the escape sequence wipes the old text
 * before the new, and m_shown makes clear, which the destructor also calls, wipe only what say
 * drew.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "cli/targets.h"
#include "cli/worker_pool.h"

ProgressLine::ProgressLine(const QString& target)
    : m_on(::isatty(STDERR_FILENO) && flowRunsAlone()), m_target(shownName(target)) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::say(const QString& step) {
    if (m_on) {
        std::fprintf(stderr, "\r\033[K%s: %s", m_target.constData(), qPrintable(step));
        std::fflush(stderr);
        m_shown = true;
    }
}

void ProgressLine::clear() {
    if (m_shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }
}
