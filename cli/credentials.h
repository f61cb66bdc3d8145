#pragma once

#include <QByteArray>
#include <QString>

#include "cli/targets.h"

// The login password of a source: the variable's value, the file's first line, or for the
// default source ZORV_PASSWORD, then a prompt when standard input is a terminal.
// False with the reason when there is none.
bool readPassword(const PasswordSource& source, QByteArray* password, QString* error);

// Asks on the terminal with echo off; false when standard input is no terminal.
bool promptPassword(const QByteArray& prompt, QByteArray* password);

// The first line of a stream already open (a worker takes its password on standard input).
QByteArray readFirstLine(FILE* stream);

// The login ID and password go out as two words of the login command: each must be one word,
// without blanks or control characters. False with the reason (never the password) otherwise.
bool checkLoginWords(const QString& target, const QByteArray& login, const QByteArray& password,
                     QString* error);
