#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The outcome of one target, as printed in text or as one JSON line.
struct Result {
    QString target;
    bool ok = true;
    bool changed = false;
    QByteArray diff;
    int code = 0;  // the exit code of a failure
    QString message;
    double seconds = 0;
    // Command-specific fields: model, version, script, settings, before, after, backup...
    QJsonObject fields;
    // What text mode prints on standard output, and the remarks for standard error.
    QByteArray text;
    QStringList notes;

    // A failure's cause: the first line of its message, which every summary keeps; the
    // lines after it are details.
    QString cause() const { return message.section(QLatin1Char('\n'), 0, 0); }

    void fail(int exitCode, const QString& why) {
        ok = false;
        code = exitCode;
        message = why;
    }
};

// The object a run prints for a target.
QJsonObject toJson(const Result& result);
QByteArray jsonLine(const QJsonObject& object);
