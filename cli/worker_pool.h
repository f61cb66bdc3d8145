#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

// One target of a run, with what it logs in with.
struct Job {
    Target target;
    QByteArray login;
    QByteArray password;
    QString sessionLog;
};

// Runs the jobs in this process, each target's flow a fiber of its own on the one event loop
// (one target alone as well), at most `workers` busy at a time, never two on the same serial
// device; flows that nothing woke for a second (a silent gateway, a restart's wait) make
// room for others, as many again at most. A flow runs when what it waits for wakes it. Results
// arrive in the order of the jobs, each as soon as it and those before it have finished; with
// several jobs a progress line is kept on standard error when it is a terminal. TERM or INT stops
// the starting of new jobs; those under way see it and stop before their save or finish it; the
// jobs never started are returned.
QList<Job> runWorkers(const Options& options, const QList<Job>& jobs, int workers,
                      const std::function<void(const Result&)>& finished);

// Whether the flow running now is its run's only one: it may then tell the terminal itself
// what it waits for.
bool flowRunsAlone();

// How many targets may run at once in the memory there is: each running target holds at most
// kTargetKb however its gateway floods (its session and settings, the line being received,
// the link's queues, its fiber's stack, the script, report and diff made from what it read:
// a read takes at most GatewayDriver::kStepBytes, every token at most the framer's bound;
// measured against the largest such configuration in JSON, about 9 MB, and rounded up); at
// most half of what is available (KiB, 0 when unknown) goes to them, and at least one runs.
constexpr qint64 kTargetKb = 16 * 1024;
int workersThatFit(int asked, qint64 availableKb);
// The memory available now (MemAvailable of /proc/meminfo, in KiB), or 0 when unknown.
qint64 availableMemoryKb();

// One serial device, however it is named (ttyS0, /dev/ttyS0, a link to it).
QByteArray serialDeviceKey(const QByteArray& device);
