#pragma once

#include <algorithm>
#include <vector>

#include <QByteArray>

constexpr int kArgvSize = 2048;

// Room a token is given at its first byte: the gateway's words and values are shorter.
constexpr qsizetype kUsualToken = 32;
// The room a token's text keeps when it is emptied or written again, so that the next token
// of a usual length needs no new allocation. A longer one's room is given back.
constexpr qsizetype kKeptRoom = 2 * kUsualToken;

// Empties a text; its room stays for the next one unless it is shared or large.
inline void emptyKeepingRoom(QByteArray& text) {
    if (text.isDetached() && text.capacity() <= kKeptRoom) {
        text.resize(0);
    } else {
        text.clear();
    }
}

// Makes `to` a copy of `from` in `to`'s own room where that is free and large enough. A text
// someone else still shares is never written into: it gets a room of its own.
inline void copyKeepingRoom(QByteArray& to, const QByteArray& from) {
    const qsizetype size = from.size();
    if (size == 0) {
        emptyKeepingRoom(to);
        return;
    }
    if (!to.isDetached() || to.capacity() < size || to.capacity() > kKeptRoom) {
        to = QByteArray();
        to.reserve(qMax(size, kUsualToken));
    }
    to.resize(size);
    std::copy(from.cbegin(), from.cend(), to.begin());
}

// The tokens of the line being received, entry 0 first: kArgvSize texts, every one empty until
// written. Only the entries up to the highest one written are held, so that a session whose
// lines are short holds a few; and it keeps the range of entries written since they were last
// emptied, so that emptying costs what was written, not the whole vector (a command is sent
// for every blank line of some answers).
class Targv {
public:
    Targv() { m_entries.reserve(kInitialEntries); }

    // For writing; i in [0, kArgvSize).
    QByteArray& operator[](int i) {
        if (i >= static_cast<int>(m_entries.size())) {
            m_entries.resize(static_cast<std::size_t>(i) + 1);
        }
        touch(i, i + 1);
        return m_entries[static_cast<std::size_t>(i)];
    }
    const QByteArray& operator[](int i) const {
        static const QByteArray kEmpty;
        return i >= 0 && i < static_cast<int>(m_entries.size())
                   ? m_entries[static_cast<std::size_t>(i)]
                   : kEmpty;
    }

    // The entries held: every one from here on is empty.
    int held() const { return static_cast<int>(m_entries.size()); }

    // Empties the entries [0, count), each keeping its room for the next token; returns the
    // bytes of text they held.
    qsizetype clearFirst(int count) {
        qsizetype freed = 0;
        for (int i = m_low; i < std::min(count, m_high); ++i) {
            QByteArray& entry = m_entries[static_cast<std::size_t>(i)];
            freed += entry.size();
            emptyKeepingRoom(entry);
        }
        if (m_high <= count) {
            m_low = m_high = 0;
        } else {
            m_low = std::max(m_low, count);
        }
        return freed;
    }

private:
    static constexpr std::size_t kInitialEntries = 16;

    void touch(int from, int to) {
        m_low = m_low == m_high ? from : std::min(m_low, from);
        m_high = std::max(m_high, to);
    }

    std::vector<QByteArray> m_entries;
    // Entries outside [m_low, m_high) are empty.
    int m_low = 0;
    int m_high = 0;
};
