#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Every byte of one conversation, both ways, a line at a time with the time it completed:
//   2026-01-02T03:04:05.678Z > get-wan\r
//   2026-01-02T03:04:05.690Z < interface ether0.0\r\n
// ">" is sent, "<" received; control bytes are escaped. Secret values and the login
// password are masked before anything reaches the file.
class SessionLog {
public:
    SessionLog() = default;
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Creates the file (a regular file there is replaced, anything else refused), mode 0600;
    // false with the reason when it cannot.
    bool open(const QString& path, QString* error);
    void setLoginPassword(const QByteArray& password) { m_password = password; }

    void bytes(bool outgoing, const QByteArray& bytes);
    void note(const QByteArray& text);
    // Writes what is pending (a prompt without a line end) and closes the file.
    void close();

    bool isOpen() const { return m_file.isOpen(); }

private:
    void flush(bool outgoing);
    void write(char direction, const QByteArray& line);

    QFile m_file;
    QByteArray m_password;
    QByteArray m_pending[2];
};

// The bytes with control characters and backslashes written as escapes.
QByteArray escapeBytes(const QByteArray& bytes);
