/*
 * Finds the login password at the source the options name and checks that it can go out as one
 * word of a login command. A password file and the terminal both end in the same trimming to one
 * line, while an environment variable's value is taken whole. An empty password passes
 * readPassword as a success; checkLoginWords is what refuses it, so it has to run before the login
 * is sent.
 */
#include "cli/credentials.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

#include "gateway/login_words.h"
#include "runtime/regular_file.h"

namespace {

// A password file holds one line; anything larger is no password file.
constexpr qint64 kPasswordFileLimit = 4096;

// Cuts at the first line feed and then drops one carriage return, so "abc\r\nxyz" gives "abc".
// Blanks stay, as part of the password.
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

// The line feed is consumed but not kept. An empty stream and an empty line both give an empty
// result.
QByteArray readFirstLine(FILE* stream) {
    QByteArray line;
    int c = 0;
    // c is an int so that EOF stays distinct from a byte 0xFF in the password.
    while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        line.append(static_cast<char>(c));
    }
    return firstLine(line);
}

bool promptPassword(const QByteArray& prompt, QByteArray* password) {
    if (!::isatty(STDIN_FILENO)) {
        return false;
    }
    // The prompt goes to stderr, which keeps it out of redirected standard output.
    std::fputs(prompt.constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With ECHO off, ECHONL still shows the line feed the user types, so later output starts
        // on its own line.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    *password = readFirstLine(stdin);
    if (terminal) {
        // Without this the terminal would stay without echo after the program ends.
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
            // A regular file only: a FIFO would hold the run, a device give endless bytes.
            QByteArray text;
            QByteArray reason;
            if (!readRegularFile(source.value, kPasswordFileLimit, &text, &reason)) {
                *error = QStringLiteral("cannot read the password file %1")
                             .arg(QString::fromLocal8Bit(reason));
                return false;
            }
            struct stat status {};
            // Any permission bit for group or others counts: mode 0640 warns, 0600 does not. It is
            // only a warning, and the password is still used.
            if (::stat(QFile::encodeName(source.value).constData(), &status) == 0 &&
                (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
                std::fprintf(stderr,
                             "zorv-cli: warning: others can read the password file %s "
                             "(chmod 600 %s)\n",
                             QFile::encodeName(source.value).constData(),
                             QFile::encodeName(source.value).constData());
            }
            *password = firstLine(text);
            return true;
        }
        case PasswordSource::Default:
            break;
    }
    // The variable goes before the prompt, so a run that sets it never waits for input. Set but
    // empty counts as set.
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

bool checkLoginWords(const QString& target, const QByteArray& login, const QByteArray& password,
                     QString* error) {
    if (password.isEmpty()) {
        *error = QStringLiteral("%1: the password is empty").arg(target);
        return false;
    }
    if (!isLoginWord(login)) {
        *error = QStringLiteral(
                     "%1: the login ID is one word, without blanks or control "
                     "characters")
                     .arg(target);
        return false;
    }
    if (!isLoginWord(password)) {
        *error = QStringLiteral(
                     "%1: the password holds a blank or a control character; the "
                     "gateway takes it as one word")
                     .arg(target);
        return false;
    }
    return true;
}
