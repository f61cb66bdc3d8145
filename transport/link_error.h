#pragma once

#include <stdexcept>

#include <QByteArray>

// An error of the serial or socket layer. It aborts the running handler and is shown to the
// operator by the dispatch boundary, the way the original toolkit displayed such errors.
class LinkError : public std::runtime_error {
public:
    LinkError(const QByteArray& text, int code)
        : std::runtime_error(text.toStdString()), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

class SerialError : public LinkError {
public:
    using LinkError::LinkError;
};

class SocketError : public LinkError {
public:
    using LinkError::LinkError;
};
