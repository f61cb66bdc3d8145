#pragma once

#include <QString>

// What a target takes of the process's file descriptors while it runs: its link, a file it
// writes (a backup, a session log) and a name lookup's socket.
constexpr int kTargetDescriptors = 3;
// Kept for the program itself: the event loop, the standard streams, the results, git.
constexpr int kReservedDescriptors = 32;

// Raises the soft limit on open files to the hard one, as far as the system lets it, and
// returns the soft limit in force (0 when unknown). Called once at start.
qint64 raiseDescriptorLimit();
// The soft limit on open files now (0 when unknown).
qint64 descriptorLimit();
// How many descriptors the process holds now.
int openDescriptors();
// How many workers fit within `limit` descriptors of which `inUse` are taken: after
// kReservedDescriptors, kTargetDescriptors for each of the two targets a worker may stand for
// (a busy one and a quiet one), and at least one. A limit of 0 (unknown) leaves `asked` as
// it is.
int workersForDescriptors(int asked, qint64 limit, int inUse);

// Whether the process can open one more file now; false when it holds as many as it may
// (EMFILE) or the system has none left (ENFILE), with the operator's words for that.
bool descriptorAvailable(QString* problem);
