#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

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
    // What of the text and the notes has been printed while the target was under way.
    bool textShown = false;
    qsizetype notesShown = 0;

    // Prints at once what is known so far (the diff, the backup's path, the notes), when the
    // run follows its targets as they go: a run that is killed has said it.
    void showSoFar();

    // A failure's cause: the first line of its message, which every summary keeps; the
    // lines after it are details.
    QString cause() const { return message.section(QLatin1Char('\n'), 0, 0); }

    void fail(int exitCode, const QString& why) {
        ok = false;
        code = exitCode;
        message = why;
    }
};

// Who prints a result's text and notes as they come; none: all at the end.
void followResultsWith(const std::function<void(Result&)>& printer);

// The object a run prints for a target.
QJsonObject toJson(const Result& result);
QByteArray jsonLine(const QJsonObject& object);
