#include "platform/memo.h"

QByteArray Memo::text() const {
    return m_lines.join('\n');
}

void Memo::append(const QByteArray& line) {
    m_lines.append(line);
    emit lineAppended(line);
}

void Memo::clear() {
    if (m_lines.isEmpty()) {
        return;
    }
    m_lines.clear();
    emit linesReset();
}

void Memo::setText(const QByteArray& text) {
    m_lines = text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    emit linesReset();
}

void Memo::setReadOnly(bool readOnly) {
    assign(m_readOnly, readOnly);
}
