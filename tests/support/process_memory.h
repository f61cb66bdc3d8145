#pragma once

#include <QFile>

// A memory figure of this process from /proc/self/status, in kB ("VmRSS", "VmHWM", ...).
inline qint64 processMemoryKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}
