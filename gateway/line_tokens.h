#pragma once

#include <QByteArray>
#include <QList>
#include <QVarLengthArray>

#include "gateway/targv.h"

// The reader's own copy of one line's tokens. Requests the reader sends empty the shared
// vector; the line being read stays as it was. Only the entries that can hold text are
// copied; every position past them reads as an empty text, as in the vector.
class LineTokens {
public:
    // The vector keeps entries of earlier lines past the line's own: `own` says how many of
    // the first entries are this line's.
    LineTokens(const Targv& argv, int used, int own = kArgvSize) : m_own(qMin(own, used)) {
        m_tokens.reserve(used);
        for (int i = 0; i < used; ++i) {
            m_tokens.append(argv[i]);
        }
    }
    explicit LineTokens(const QList<QByteArray>& tokens)
        : m_tokens(tokens.begin(), tokens.end()), m_own(static_cast<int>(tokens.size())) {}

    // The entries that belong to this line (some may be empty).
    int ownSize() const { return m_own; }

    const QByteArray& operator[](int i) const {
        static const QByteArray kEmpty;
        return i >= 0 && i < m_tokens.size() ? m_tokens[i] : kEmpty;
    }

private:
    QVarLengthArray<QByteArray, 16> m_tokens;
    int m_own;
};

// A whole-token comparison, exact and case-sensitive.
inline bool sameWord(const QByteArray& token, QByteArrayView word) {
    return token.size() == word.size() && std::equal(word.begin(), word.end(), token.constData());
}

// The tokens of one line as the receive path cuts them: split on blanks and NUL bytes, empty
// tokens dropped.
inline QList<QByteArray> splitWords(const QByteArray& line) {
    QList<QByteArray> words;
    QByteArray word;
    for (char b : line) {
        if (b == ' ' || b == '\0') {
            if (!word.isEmpty()) {
                words.append(word);
                word.clear();
            }
        } else {
            word.append(b);
        }
    }
    if (!word.isEmpty()) {
        words.append(word);
    }
    return words;
}

// The words of a line, split as splitWords splits them, joined by one blank: the form in which
// two lines that differ only in their blanks compare equal.
inline QByteArray joinedWords(const QByteArray& line) {
    QByteArray joined;
    joined.reserve(line.size());
    bool blank = false;
    for (char b : line) {
        if (b == ' ' || b == '\0') {
            blank = !joined.isEmpty();
        } else {
            if (blank) {
                joined.append(' ');
                blank = false;
            }
            joined.append(b);
        }
    }
    return joined;
}
