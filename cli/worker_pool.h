#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

// One target for a worker process, with what it logs in with.
struct Job {
    Target target;
    QByteArray login;
    QByteArray password;
    QString sessionLog;
};

// Runs each job in a worker process of its own (this program again, for one target), at
// most `workers` at a time, never two on the same serial device. Results arrive in the
// order the workers finish; a progress line is kept on standard error when it is a
// terminal. TERM or INT stops the starting of new jobs and is passed on to the workers under
// way, which stop before their save or finish it; the jobs never started are returned.
QList<Job> runWorkers(const Options& options, const QList<Job>& jobs, int workers,
                      const std::function<void(const Result&)>& finished);

// One serial device, however it is named (ttyS0, /dev/ttyS0, a link to it).
QByteArray serialDeviceKey(const QByteArray& device);
