#pragma once

#include <QByteArray>

// A login ID or password goes to the gateway as one word of the login command: a blank would
// split it and a control character (a CR above all) would end the command and start another.
inline bool isLoginWord(const QByteArray& word) {
    if (word.isEmpty()) {
        return false;
    }
    for (const char b : word) {
        const auto c = static_cast<unsigned char>(b);
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}
