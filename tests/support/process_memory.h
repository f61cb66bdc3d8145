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

// Sets the peak figure ("VmHWM") back to what the process holds now, so a test can measure
// its own peak whatever ran before it in the same process.
inline void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}
