#include "cli/credentials.h"

#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

namespace {

QByteArray firstLine(QByteArray text) {
    const qsizetype end = text.indexOf('\n');
    if (end >= 0) {
        text.truncate(end);
    }
    if (text.endsWith('\r')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

QByteArray readFirstLine(FILE* stream) {
    QByteArray line;
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        line.append(static_cast<char>(c));
    }
    return firstLine(line);
}

bool promptPassword(const QByteArray& prompt, QByteArray* password) {
    if (!::isatty(STDIN_FILENO)) {
        return false;
    }
    std::fputs(prompt.constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    *password = readFirstLine(stdin);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    return true;
}

bool readPassword(const PasswordSource& source, QByteArray* password, QString* error) {
    switch (source.kind) {
        case PasswordSource::Environment:
            if (!qEnvironmentVariableIsSet(source.value.toLocal8Bit().constData())) {
                *error = QStringLiteral("the password variable %1 is not set").arg(source.value);
                return false;
            }
            *password = qgetenv(source.value.toLocal8Bit().constData());
            return true;
        case PasswordSource::File: {
            QFile file(source.value);
            if (!file.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("cannot read the password file %1: %2")
                             .arg(source.value, file.errorString());
                return false;
            }
            *password = firstLine(file.read(4096));
            return true;
        }
        case PasswordSource::Default:
            break;
    }
    if (qEnvironmentVariableIsSet("ZORV_PASSWORD")) {
        *password = qgetenv("ZORV_PASSWORD");
        return true;
    }
    if (promptPassword("Password: ", password)) {
        return true;
    }
    *error = QStringLiteral(
        "no password: set ZORV_PASSWORD, give --password-file FILE, or run on a terminal");
    return false;
}
