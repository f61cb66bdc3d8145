#include "cli/session_log.h"

#include <unistd.h>

#include <QDateTime>

#include "gateway/secret_mask.h"
#include "runtime/output_file.h"

namespace {

constexpr qsizetype kLongestLine = 64 * 1024;

}  // namespace

QByteArray escapeBytes(const QByteArray& bytes) {
    QByteArray out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        } else {
            out += ch;
        }
    }
    return out;
}

SessionLog::~SessionLog() {
    close();
}

bool SessionLog::open(const QString& path, QString* error) {
    QString why;
    const int fd = openOutputFile(path, &why);
    if (fd < 0 || !m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
        }
        *error = QStringLiteral("the session log: %1").arg(why);
        return false;
    }
    return true;
}

void SessionLog::bytes(bool outgoing, const QByteArray& bytes) {
    if (!m_file.isOpen()) {
        return;
    }
    QByteArray& pending = m_pending[outgoing ? 1 : 0];
    for (char b : bytes) {
        // CR LF is one line end; a CR followed by anything else ends its line alone.
        if (b != '\n' && pending.endsWith('\r')) {
            flush(outgoing);
        }
        pending.append(b);
        if (b == '\n' || pending.size() >= kLongestLine) {
            flush(outgoing);
        }
    }
    // What is sent goes out a command at a time, so it is logged as it goes; a received
    // line waits for its end, so that a secret in it is never cut in two.
    if (outgoing) {
        flush(true);
    }
}

void SessionLog::note(const QByteArray& text) {
    if (!m_file.isOpen()) {
        return;
    }
    flush(false);
    flush(true);
    write('#', text);
}

void SessionLog::flush(bool outgoing) {
    QByteArray& pending = m_pending[outgoing ? 1 : 0];
    if (pending.isEmpty()) {
        return;
    }
    qsizetype end = pending.size();
    while (end > 0 && (pending[end - 1] == '\r' || pending[end - 1] == '\n')) {
        --end;
    }
    // The login password is masked wherever it stands, inside a longer word too.
    QByteArray text = maskSecretLine(pending.left(end));
    if (!m_password.isEmpty()) {
        text.replace(m_password, kSecretMask);
    }
    write(outgoing ? '>' : '<', escapeBytes(text) + escapeBytes(pending.mid(end)));
    pending.clear();
}

void SessionLog::write(char direction, const QByteArray& line) {
    const QByteArray stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1();
    m_file.write(stamp + ' ' + direction + ' ' + line + '\n');
    m_file.flush();
}

void SessionLog::close() {
    if (!m_file.isOpen()) {
        return;
    }
    flush(false);
    flush(true);
    m_file.close();
}
