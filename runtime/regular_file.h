#pragma once

#include <QByteArray>
#include <QString>

// Reads a regular file of at most limit bytes. The open never waits (a FIFO of that name), a
// device or directory is refused before a byte is read, and a file larger than the limit is
// refused instead of filling memory. False with the reason (naming the path) otherwise.
bool readRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QByteArray* error);
