/*
 * Runs the jobs wave by wave and decides after each wave whether the next may start. A wave's
 * results are held back until its failures have been judged and its changes, if need be, rolled
 * back; then they are marked and reported. The failure count runs on across waves, and
 * haltedAfter, once set, turns the remaining waves into "not started" results. Two copies of the
 * options drive the workers: one for changing, one for rolling back.
 */
#include "cli/rollout.h"

#include <QJsonValue>
#include <cstdio>

#include "cli/change_journal.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/waves.h"

namespace {

void say(const QString& line) {
    std::fprintf(stderr, "zorv-cli: %s\n", qPrintable(line));
    std::fflush(stderr);
}

// The failure exists so that a target no worker took still gets a reported result; "started" =
// false tells it from a change that was tried and failed.
Result notStarted(const Job& job, const QString& why) {
    Result r;
    r.target = job.target.name;
    r.fields.insert(QStringLiteral("started"), false);
    r.fail(exitcode::Error, QStringLiteral("not started: ") + why);
    return r;
}

QStringList names(const QList<Job>& jobs) {
    QStringList out;
    for (const Job& job : jobs) {
        out << job.target.name;
    }
    return out;
}

}  // namespace

int runRollout(const Options& o, const QList<Job>& jobs, int workers,
               const std::function<void(const Result&)>& report) {
    const QList<int> sizes = planWaves(o.waves, static_cast<int>(jobs.size()));
    const int total = static_cast<int>(jobs.size());
    Options changing = o;
    // A wave's changes that held stay in the journal until the wave is judged: the halt may
    // roll them back, and a run killed meanwhile leaves them to recover.
    changing.keepRecords = o.haltRevert;
    // A rollback is an ordinary worker run with the command switched to Recover; it works from the
    // records that keepRecords left behind.
    Options reverting = o;
    reverting.command = Command::Recover;
    reverting.revertHalted = true;
    int failures = 0;
    int changed = 0;
    int reverted = 0;
    // Waves are numbered from 1 here, so 0 means that none has halted the rollout.
    int haltedAfter = 0;
    qsizetype next = 0;
    QList<Job> neverStarted;
    for (int w = 0; w < sizes.size(); ++w) {
        // With sizes 2 and 3, wave 1 takes jobs 0 and 1, and wave 2 starts at next = 2.
        const QList<Job> wave = jobs.mid(next, sizes[w]);
        next += sizes[w];
        // The loop goes on through the remaining waves instead of stopping, so that their targets
        // are reported too. If the run was both halted and interrupted, the halt is given as the
        // reason.
        if (haltedAfter > 0 || interruption() != 0) {
            neverStarted << wave;
            for (const Job& job : wave) {
                Result r = notStarted(job, haltedAfter > 0 ? QStringLiteral("the rollout halted "
                                                                            "after wave %1")
                                                                 .arg(haltedAfter)
                                                           : QStringLiteral("interrupted"));
                r.fields.insert(QStringLiteral("wave"), w + 1);
                r.fields.insert(QStringLiteral("halted"), haltedAfter > 0);
                report(r);
            }
            continue;
        }
        QList<Result> results;
        const QList<Job> cut =
            runWorkers(changing, wave, workers, [&](const Result& r) { results << r; });
        // Jobs an interruption kept from starting count as failures of this wave and are also
        // listed as not started at the end.
        for (const Job& job : cut) {
            results << notStarted(job, QStringLiteral("interrupted"));
            neverStarted << job;
        }
        int waveFailures = 0;
        QList<Job> held;
        for (const Result& r : results) {
            waveFailures += r.ok ? 0 : 1;
            // Results are matched to jobs by target name, so names must be unique within the wave:
            // a repeated one would enter held more than once.
            for (const Job& job : wave) {
                if (job.target.name == r.target && r.ok && r.changed) {
                    held << job;
                }
            }
        }
        failures += waveFailures;
        // Both numbers cover the whole rollout: failures of earlier waves count, and the total is
        // that of all targets, not of this wave.
        const bool halts = exceedsFailLimit(o.maxFail, failures, total);
        if (halts && o.haltRevert && !held.isEmpty()) {
            say(QStringLiteral("wave %1: %2 failed, more than --max-fail allows: rolling back "
                               "the wave's changes that held (%3)")
                    .arg(w + 1)
                    .arg(waveFailures)
                    .arg(names(held).join(QStringLiteral(", "))));
            runWorkers(reverting, held, workers, [&](const Result& undone) {
                for (Result& r : results) {
                    if (r.target == undone.target) {
                        // The rollback's outcome takes the place of the change's, but the diff
                        // stays that of the change, so the report still shows what had been
                        // applied.
                        Result kept = undone;
                        kept.diff = r.diff;
                        r = kept;
                    }
                }
            });
            reverted += static_cast<int>(held.size());
        } else if (o.haltRevert) {
            // The wave passed, so the records kept for a possible rollback have served their
            // purpose. Without haltRevert none were kept on this account, and nothing is dropped.
            for (const Job& job : held) {
                dropRecordOf(job.target.endpoint);
            }
        }
        // Counted afresh, because a rollback may have replaced results since waveFailures was
        // taken.
        int waveChanged = 0;
        int waveFailed = 0;
        for (Result& r : results) {
            r.fields.insert(QStringLiteral("wave"), w + 1);
            r.fields.insert(QStringLiteral("halted"), halts);
            waveChanged += r.ok && r.changed ? 1 : 0;
            waveFailed += r.ok ? 0 : 1;
            report(r);
        }
        changed += waveChanged;
        say(QStringLiteral("wave %1 of %2 (%3 targets): %4 ok, %5 changed, %6 failed%7")
                .arg(w + 1)
                .arg(sizes.size())
                .arg(wave.size())
                .arg(results.size() - waveFailed)
                .arg(waveChanged)
                .arg(waveFailed)
                .arg(halts ? QStringLiteral("; halted: %1 failures so far, more than --max-fail "
                                            "allows")
                                 .arg(failures)
                           : QString()));
        if (halts) {
            haltedAfter = w + 1;
        }
    }
    if (!neverStarted.isEmpty()) {
        say(QStringLiteral("not started: %1").arg(names(neverStarted).join(QStringLiteral(", "))));
    }
    say(QStringLiteral("%1 targets in %2 waves: %3 changed, %4 failed, %5 rolled back by the "
                       "halt, %6 not started%7")
            .arg(total)
            .arg(sizes.size())
            .arg(changed)
            .arg(failures)
            .arg(reverted)
            .arg(neverStarted.size())
            .arg(haltedAfter > 0 ? QStringLiteral("; halted after wave %1").arg(haltedAfter)
                                 : QString()));
    // Targets of waves that were skipped are not in failures, so they are asked about separately:
    // an interrupted run without one failure still ends with SomeFailed.
    return failures > 0 || !neverStarted.isEmpty() ? exitcode::SomeFailed : exitcode::Ok;
}
