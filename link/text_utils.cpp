/*
 * Small text helpers for the link: cutting a token at a delimiter, removing blanks, testing a
 * prefix and hiding login passwords.
 */
#include "link/text_utils.h"
#include "link/U_connection.h"
#include "link/U_debug.h"
#include "link/login_mask.h"

QByteArray TF_Connection::NumberToken(const QByteArray& token, const QByteArray& delimiter) const {
    QByteArray result;
    for (char c : token) {
        // Only a one-byte delimiter can match; with a longer or empty one the whole token is
        // returned.
        if (QByteArray(1, c) == delimiter) {
            break;
        }
        result.append(c);
    }
    return result;
}

QByteArray trimBlank(const QByteArray& text) {
    QByteArray result = text;
    result.replace(' ', "");
    return result;
}

QByteArray TF_Connection::Trim_Blank(const QByteArray& text) const {
    return trimBlank(text);
}

int TF_Connection::IndexOfStr(const QByteArray& text, const QByteArray& name) const {
    const QByteArray prefix = text.left(name.size());
    F_Debug->Display.append(prefix + " : " + name);
    // The result is 0 for a prefix and -1 otherwise, even when the name occurs further on.
    return prefix == name ? 0 : -1;
}

QByteArray maskLoginCommand(const QByteArray& command) {
    const QByteArray head = kLoginCommand + ' ';
    if (!command.startsWith(head)) {
        return command;
    }
    const qsizetype blank = command.indexOf(' ', head.size());
    if (blank < 0) {
        return command;
    }
    qsizetype end = blank + 1;
    while (end < command.size() && command[end] != '\r' && command[end] != '\n') {
        ++end;
    }
    // "start-login 7 abc\r" becomes "start-login 7 ********\r".
    return command.left(blank + 1) + kPasswordMask + command.mid(end);
}
