#pragma once

#include <algorithm>
#include <array>

#include <QByteArray>

constexpr int kArgvSize = 2048;

// The tokens of the line being received, entry 0 first: an array of kArgvSize texts. It keeps
// the range of entries handed out for writing since they were last emptied, so that emptying
// costs what was written, not the whole array (a command is sent for every blank line of some
// answers).
class Targv {
public:
    QByteArray& operator[](int i) {
        touch(i, i + 1);
        return m_entries[i];
    }
    const QByteArray& operator[](int i) const { return m_entries[i]; }
    const QByteArray* begin() const { return m_entries.data(); }
    const QByteArray* end() const { return m_entries.data() + kArgvSize; }

    void fill(const QByteArray& text) {
        m_entries.fill(text);
        touch(0, kArgvSize);
    }
    // Empties the entries [0, count).
    void clearFirst(int count) {
        for (int i = m_low; i < std::min(count, m_high); ++i) {
            m_entries[i].clear();
        }
        if (m_high <= count) {
            m_low = m_high = 0;
        } else {
            m_low = std::max(m_low, count);
        }
    }

private:
    void touch(int from, int to) {
        m_low = m_low == m_high ? from : std::min(m_low, from);
        m_high = std::max(m_high, to);
    }

    std::array<QByteArray, kArgvSize> m_entries;
    // Entries outside [m_low, m_high) are empty.
    int m_low = 0;
    int m_high = 0;
};
