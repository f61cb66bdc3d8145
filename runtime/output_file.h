#pragma once

#include <QByteArray>
#include <QString>

// The one rule for every file the utility writes (configuration scripts, backups, session
// logs, Export): the path names a new file or a regular file, which is replaced whole and
// atomically by a file only its owner may read (mode 0600). Anything else there (a symbolic
// link, a device, a FIFO, a socket, a folder) is refused and left as it is.

// Whether the path may be written under the rule; false with the reason, naming the path.
bool checkOutputPath(const QString& path, QString* error);

// Writes the contents under the rule: a new file beside the target, written whole and synced,
// then renamed over it.
bool writeOutputFile(const QString& path, const QByteArray& contents, QString* error);

// Opens a file that is written as it goes (a log) under the rule: a new empty file is put in
// place at once. The descriptor, or -1 with the reason.
int openOutputFile(const QString& path, QString* error);
