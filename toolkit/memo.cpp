#include "toolkit/memo.h"

QByteArray Memo::text() const {
    return m_lines.join('\n');
}

void Memo::append(const QByteArray& line) {
    m_lines.append(line);
    // The list moves its start instead of its elements, so this stays cheap per line.
    if (m_lines.size() > m_maxLines) {
        m_lines.removeFirst();
    }
    if (MemoEvents* events = eventsIfFollowed()) {
        emit events->lineAppended(line);
    }
}

void Memo::clear() {
    if (m_lines.isEmpty()) {
        return;
    }
    m_lines.clear();
    announceReset();
}

void Memo::setText(const QByteArray& text) {
    m_lines = text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    trim();
    announceReset();
}

void Memo::setReadOnly(bool readOnly) {
    assign(m_readOnly, readOnly, Aspect::Options);
}

void Memo::setMaxLines(int maxLines) {
    if (!assign(m_maxLines, qMax(1, maxLines), Aspect::Options)) {
        return;
    }
    if (trim()) {
        announceReset();
    }
}

bool Memo::trim() {
    const qsizetype excess = m_lines.size() - m_maxLines;
    if (excess <= 0) {
        return false;
    }
    m_lines.remove(0, excess);
    return true;
}

std::unique_ptr<ControlEvents> Memo::makeEvents() {
    return std::make_unique<MemoEvents>();
}

void Memo::announceReset() {
    if (MemoEvents* events = eventsIfFollowed()) {
        emit events->linesReset();
    }
}
