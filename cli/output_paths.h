#pragma once

#include <QList>
#include <QString>

#include "cli/options.h"
#include "cli/worker_pool.h"

// Before any gateway is contacted: every file the run will write may be written under the
// rule of every output (a new or a regular file, nothing else), and no two targets would
// write the same file once their names are made safe for files (`shop/1` and `shop_1`).
// False with the reason, naming the path or both hosts.
bool checkRunOutputs(const Options& options, const QList<Job>& jobs, QString* error);

// The file `get --out DIR` writes for a target.
QString outputFileOf(const QString& folder, const QString& targetName);
