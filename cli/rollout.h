#pragma once

#include <QList>
#include <functional>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/worker_pool.h"

// A change rolled out in waves (--waves): each wave is changed, restarted and checked before
// the next starts. When the failures so far exceed --max-fail no further wave starts, and with
// --halt-revert the halted wave's changes that held are rolled back to their backups too.
// Every target's result carries its wave and whether the rollout halted; those never started
// are reported as such. `report` prints a result; the run's exit code is returned (4 for a
// halted rollout or any failure).
int runRollout(const Options& options, const QList<Job>& jobs, int workers,
               const std::function<void(const Result&)>& report);
