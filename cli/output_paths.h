#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "cli/options.h"
#include "cli/worker_pool.h"

// The longest name of a file zorv-cli writes. Each is written first under a temporary name
// beside it (".NAME.PID.N.tmp", at most 16 bytes more), and both must stay within the
// system's 255 bytes.
constexpr int kLongestOutputName = 239;

// Before any gateway is contacted: every file the run will write may be written under the
// rule of every output (a new or a regular file, nothing else, a name within
// kLongestOutputName), every folder it writes into is one, and no two of its files, nor a
// file it writes and one it reads (--intended), are the same: not for two targets whose names
// make the same file name (`shop/1` and `shop_1`), nor for two options. False with the reason,
// naming the path or both hosts.
bool checkRunOutputs(const Options& options, const QList<Job>& jobs, QString* error);

// A target's name as (a part of) a file name of at most `room` bytes: fileSafeName, and when
// that is longer, its start and a digest of the whole name, so that long names stay apart.
QString targetFileName(const QString& targetName, int room);

// The file `get --out DIR` writes for a target, and `drift --intended DIR` reads.
QString outputFileOf(const QString& folder, const QString& targetName);

// The backup of a target taken at a time: DIR/<target name>-<time>.cfg.
QString backupFileOf(const QString& folder, const QString& targetName, const QDateTime& when);

// Where backups go when --restart needs one and --backup-dir names no folder:
// $XDG_STATE_HOME/zorv-cli/backups, by default ~/.local/state/zorv-cli/backups.
QString defaultBackupDir();

// The session log of one target of several: LOG.<target name>.
QString sessionLogOf(const QString& log, const QString& targetName);
