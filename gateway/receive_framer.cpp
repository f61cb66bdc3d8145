#include "gateway/receive_framer.h"

namespace {

const QByteArray kMorePrompt = "-- more --";

}  // namespace

void ReceiveFramer::readerByte(char b) {
    if (m_flooded) {
        return;
    }
    if (b != ' ' && b != '\0' && b != '\r' && b != '\n') {
        append(b);
    } else if (b == '\r' || b == '\n') {
        storeToken();
        if (onLine) {
            onLine();
        }
        m_argc = 0;
        emptyKeepingRoom(m_token);
    } else {
        const bool stored = !m_token.isEmpty();
        storeToken();
        emptyKeepingRoom(m_token);
        if (stored && m_argc < kArgvSize) {
            ++m_argc;
        }
    }
}

// Tokens past the last entry of the vector are dropped.
void ReceiveFramer::storeToken() {
    if (m_argc >= kArgvSize) {
        return;
    }
    // The token is copied into the entry's own room, so that neither allocates again for the
    // next token of a usual length.
    QByteArray& entry = m_argv[m_argc];
    m_entryBytes += m_token.size() - entry.size();
    copyKeepingRoom(entry, m_token);
    if (!m_token.isEmpty() && m_argc >= m_used) {
        m_used = m_argc + 1;
    }
}

void ReceiveFramer::append(char b) {
    if (m_token.size() >= kTokenLimit) {
        return;
    }
    if (heldBytes() >= kLineBytes) {
        flood();
        return;
    }
    // A token's bytes come one at a time: room for a usual one at its first byte, instead
    // of growing the text again and again.
    if (m_token.capacity() == 0) {
        m_token.reserve(kUsualToken);
    }
    m_token.append(b);
}

void ReceiveFramer::flood() {
    reset();
    m_flooded = true;
    if (onFlood) {
        onFlood();
    }
}

void ReceiveFramer::statusByte(char b, bool serial) {
    if (m_flooded) {
        return;
    }
    const char end = serial ? '\n' : '\r';
    if (b == end) {
        // Over the serial link the line's CR is still in the buffer, in front of the LF.
        const QByteArray line =
            serial ? m_token.chopped(qMin<qsizetype>(1, m_token.size())) : m_token;
        m_token.clear();
        if (onStatusLine) {
            onStatusLine(line);
        }
    } else if (m_token == kMorePrompt) {
        m_token.clear();
    } else if (!serial && b == '\n') {
        return;
    } else {
        append(b);
    }
}

void ReceiveFramer::clearForCommand() {
    m_argc = 0;
    const int half = kArgvSize / 2;
    m_entryBytes -= m_argv.clearFirst(half);
    if (m_used <= half) {
        m_used = 0;
    }
}

void ReceiveFramer::reset() {
    m_argv.clearFirst(kArgvSize);
    m_argc = 0;
    m_token.clear();
    m_used = 0;
    m_entryBytes = 0;
    m_flooded = false;
}
