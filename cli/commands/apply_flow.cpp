/*
 * Saves a changed script to a gateway and sees it through: backup, journal record, save,
 * read-back, and on request restart, verification, health check and rollback. ChangeFlow holds the
 * state of one such change, and either run() starts it from the command line or recover() takes up
 * what a killed run left behind. Each stage is written to the journal before it starts, so that
 * recover can tell how far the gateway may have got. A flow ends with its record closed, or with
 * the record kept when the state is unverified or the change may yet be rolled back. What the
 * gateway holds is judged by a fresh read, compared with the script sent and the backup, and all
 * findings go into the shared Result.
 */
#include "cli/commands/apply_flow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "cli/command_support.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/interruption.h"
#include "cli/output_paths.h"
#include "cli/progress_line.h"
#include "cli/session_log.h"
#include "cli/worker_pool.h"
#include "configuration/backup_file.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "configuration/unified_diff.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "runtime/event_pump.h"
#include "settings/settings_pages.h"

namespace {

// The pause between two status reads.
constexpr int kPollPauseMs = 500;
// A gateway lost after its save is tried at least this often, the pauses growing from the
// first to the longest (and fitting --confirm).
constexpr int kLeastTries = 3;
constexpr qint64 kFirstPauseMs = 1000;
constexpr qint64 kLongestPauseMs = 5000;

// Leaves a line as it is; differences() gives it to unifiedDiff when secrets are to be shown.
QByteArray shownAsIs(const QByteArray& line) {
    return line;
}

// What the gateway said to a save besides its tags, as lines for the operator.
QStringList gatewayRemarks(const QList<QByteArray>& remarks) {
    QStringList out;
    for (const QByteArray& remark : remarks) {
        // The remark is text from the gateway, so it is masked first and then escaped before it
        // can reach a terminal.
        out << QStringLiteral("the gateway answered the save with: ") +
                   QString::fromLocal8Bit(escapeBytes(maskSecretLine(remark)));
    }
    return out;
}

// The status line nearest to a pattern that the status does not match, to quote beside it:
// where the longest start of the pattern that matches ends (for "WAN[^L]*Link +: up", the
// WAN's "Link : down"), cut and escaped; empty when no start of it matches.
QByteArray nearestStatusLine(const QString& status, const QString& pattern) {
    constexpr int kLongestQuote = 120;
    // The full pattern is known not to match, so the search begins one character shorter and drops
    // one more each time. The first start that matches is thereby the longest.
    for (qsizetype n = pattern.size() - 1; n > 0; --n) {
        const QRegularExpression start(pattern.left(n));
        // Cutting a pattern anywhere can leave it invalid, as "WAN[^" is. Such a start counts as
        // no match, and the loop goes on to a shorter one.
        const QRegularExpressionMatch match =
            start.isValid() ? start.match(status) : QRegularExpressionMatch();
        // An empty match, as "x*" gives on any text, says nothing about a place in the status.
        if (!match.hasMatch() || match.capturedLength() == 0) {
            continue;
        }
        // The line of the match's last character; a line end belongs to the line it ends.
        qsizetype last = match.capturedEnd() - 1;
        while (last > match.capturedStart() && status[last] == QLatin1Char('\n')) {
            --last;
        }
        // On the first line lastIndexOf gives -1, and adding 1 makes the start 0. On the last line
        // no line end follows, and mid() with -1 takes the rest.
        const qsizetype from = status.lastIndexOf(QLatin1Char('\n'), last) + 1;
        const qsizetype to = status.indexOf(QLatin1Char('\n'), from);
        QByteArray line = status.mid(from, to < 0 ? -1 : to - from).trimmed().toLocal8Bit();
        if (line.size() > kLongestQuote) {
            line = line.left(kLongestQuote) + "...";
        }
        return escapeBytes(line);
    }
    return {};
}

// One line: the whole status is the JSON "status".
QString nearestQuote(const QString& status, const QString& pattern) {
    const QByteArray nearest = nearestStatusLine(status, pattern);
    return nearest.isEmpty()
               ? QStringLiteral(" (no status line is near it)")
               : QStringLiteral(" (nearest: \"%1\")").arg(QString::fromLocal8Bit(nearest));
}

// The result ends with a line end, so a message can be appended to it directly; an empty list adds
// nothing, not even a blank line.
QString lines(const QStringList& list) {
    return list.isEmpty() ? QString() : list.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Undoes the joining of a script: "a\nb\n" splits into "a", "b" and an empty piece, which is
// dropped. Left in, that piece would make a restored backup differ from the gateway's script in
// the line by line comparison.
QList<QByteArray> scriptLines(const QByteArray& script) {
    QList<QByteArray> out = script.split('\n');
    if (!out.isEmpty() && out.last().isEmpty()) {
        out.removeLast();
    }
    return out;
}

QString interrupted() {
    return QStringLiteral("interrupted (%1)").arg(QLatin1String(signalName(interruption())));
}

// What the change asked for: from the command line, or from a killed run's record.
struct Plan {
    bool restart = false;
    // The time for one wait, not for the whole change: each call of deadlineFromNow() grants it
    // anew.
    int confirmSeconds = 120;
    QStringList healthy;
    int soakSeconds = 0;
    QList<Endpoint> fallback;
    // Only run() sets this from the options. In recover() it stays false.
    bool noRollback = false;
};

// Unknown means that the script may have reached the gateway without an answer that settles it.
// The JSON report shows it as null.
enum class Saved { No, Yes, Unknown };

// How the status stands against the --healthy patterns.
enum class Health { Matches, DoesNotMatch, CannotJudge };

// Tries the patterns in order, each anywhere in the status, and hands back the first that fails or
// cannot be judged. When all match, or there are none, *pattern is left as it was.
Health judge(const QStringList& patterns, const QString& status, QString* pattern) {
    for (const QString& p : patterns) {
        const QRegularExpressionMatch match = QRegularExpression(p).match(status);
        if (!match.isValid()) {
            // The matcher gave up (its match limit): neither yes nor no.
            *pattern = p;
            return Health::CannotJudge;
        }
        if (!match.hasMatch()) {
            *pattern = p;
            return Health::DoesNotMatch;
        }
    }
    return Health::Matches;
}

// One change on one gateway: made for a single call of run() or recover() and destroyed right
// after it. It keeps references only, so driver, options, target and result must outlive it. A
// method that fails has in some cases already reported and left the record; m_left tells its
// caller so, and the caller must then neither report again nor roll back.
class ChangeFlow {
public:
    ChangeFlow(GatewayDriver& driver, const Options& o, const Target& t, Result& r)
        : d(driver), o(o), t(t), r(r), progress(t.name) {
        // All deadlines are readings of this clock, so it has to run before deadlineFromNow() is
        // first used.
        m_clock.start();
        announceInterruptionWith(announceUnfinishedChanges);
    }

    // Done in the destructor so that each early return gets the closing fields without having to
    // ask for them.
    ~ChangeFlow() { finalReport(); }

    void run(const QList<QByteArray>& before, const QList<QByteArray>& after,
             const QByteArray& head) {
        m_plan.restart = o.restart;
        m_plan.confirmSeconds = o.confirmSeconds;
        m_plan.healthy = o.healthy;
        m_plan.soakSeconds = o.soakSeconds;
        if (!o.fallback.isEmpty()) {
            m_plan.fallback << o.fallbackEndpoint;
        }
        m_plan.noRollback = o.noRollback;
        m_before = before;
        m_after = after;
        // Both hashes are made from the joined, unmasked script, the same way as heldHash(), or
        // they could never be equal to it.
        m_backupHash = scriptHash(joinScriptLines(before));
        m_sentHash = scriptHash(joinScriptLines(after));
        // The backup comes before everything else, because a rollback and recover depend on it. If
        // it cannot be written, the change ends with nothing sent.
        if (!writeBackup(head, before)) {
            return;
        }
        // Before anything is sent, the diff and the backup's name are out: a run killed
        // from here on has said where the gateway's configuration is kept.
        r.showSoFar();
        if (interruption() != 0) {
            r.fail(exitcode::Error,
                   QStringLiteral("interrupted before the save; nothing was sent"));
            return;
        }
        if (!openRecord(o.commandName)) {
            return;
        }
        // From the save on, a signal lets the stage under way finish.
        d.setInterruptible(false);
        // On false the outcome has been reported already, by a rollback where one was needed.
        if (!saveAndReadBack()) {
            return;
        }
        if (!m_plan.restart) {
            r.notes << QStringLiteral(
                           "saved and verified; the gateway applies it when it restarts "
                           "(zorv-cli restart %1 --wait, or save with --restart)")
                           .arg(t.name);
            held();
            return;
        }
        // The change is saved but not yet in effect. With m_restarted still false, the rollback
        // needs just a save and a read-back.
        if (interruption() != 0) {
            rollBack(interrupted() + QStringLiteral(" before the restart"));
            return;
        }
        restartConfirmOrRollBack(QStringLiteral("saved, restarted, read back and verified"));
    }

    void recover(const ChangeRecordState& state) {
        const ChangeHeader& h = state.header;
        m_plan.restart = h.restart;
        // Recorded 300 and no --confirm now gives 300; --confirm 60 gives 60. A record without a
        // usable number, 0 or less, falls back on the option's value.
        m_plan.confirmSeconds =
            o.confirmGiven || h.confirmSeconds <= 0 ? o.confirmSeconds : h.confirmSeconds;
        m_plan.healthy = h.healthy;
        m_plan.soakSeconds = h.soakSeconds;
        Endpoint fallback;
        QString error;
        // A recorded fallback that no longer parses is passed over, and only the target's own
        // endpoint is tried.
        if (!h.fallback.isEmpty() && parseEndpoint(h.fallback, &fallback, &error)) {
            m_plan.fallback << fallback;
        }
        m_sentHash = h.sentHash;
        m_backupHash = h.backupHash;
        m_backup = h.backup;
        r.fields.insert(QStringLiteral("backup"), m_backup);
        r.fields.insert(QStringLiteral("journal"), state.path);
        r.fields.insert(QStringLiteral("stage"), state.reached());
        m_record = ChangeRecord::adopt(state, &error);
        if (!m_record) {
            r.fail(exitcode::Error, error);
            return;
        }
        // Since a stage is recorded before it starts, a save that is not in the record was never
        // sent, and there is no need to contact the gateway.
        if (!state.hasBegun(ChangeStage::Save)) {
            // Killed before its save: nothing reached the gateway.
            m_saved = Saved::No;
            r.notes << QStringLiteral(
                "the change was stopped before its save: nothing had been sent; record closed");
            closeRecord();
            return;
        }
        // The earlier run may have stopped anywhere after this point, so nothing is assumed until
        // the gateway has been read. With changed set, the report asks for a restart unless the
        // change turns out verified, rolled back or never saved.
        m_saved = Saved::Unknown;
        r.changed = true;
        // What counts is that a restart began, not that it ended: the command may have gone out
        // just before the run was killed. The gateway may then be running the change, and a
        // rollback must restart it again.
        m_restarted =
            state.hasBegun(ChangeStage::Restart) || state.hasBegun(ChangeStage::RollbackRestart);
        ScriptFile backup;
        // The backup is read and opened before the gateway is contacted, since without it no
        // rollback could be carried through.
        if (!readScriptFile(m_backup, &backup, &error)) {
            leaveRecord(exitcode::RollbackFailed,
                        QStringLiteral("the backup cannot be read: %1\nthe gateway's state is "
                                       "unknown; the journal keeps the record (%2)")
                            .arg(error, state.path));
            return;
        }
        // A sealed backup opens with the identity only.
        const OpenedScript opened = openSealedScript(backup.script, o.keys);
        if (!opened.allOpened()) {
            leaveRecord(exitcode::RollbackFailed,
                        QStringLiteral("the backup's sealed secrets do not open (%1): give "
                                       "--identity; the journal keeps the record (%2)")
                            .arg(sealedReadingText(opened.sealed.first().reading), state.path));
            return;
        }
        // Only m_before is filled here. m_after stays empty, and the change is recognised by
        // m_sentHash instead.
        m_before = scriptLines(opened.script);
        d.setInterruptible(false);
        Endpoint way;
        QString last;
        progress.say(QStringLiteral("reading the gateway"));
        if (!reach(ways(), deadlineFromNow(), &way, &last)) {
            unreachable(last, QStringLiteral("recovering its change"));
            return;
        }
        if (!isThisGateway(way)) {
            return;
        }
        // A halted rollout takes the change back without looking at how well it stands, so this
        // comes before the comparison of hashes.
        if (o.revertHalted) {
            rollBack(QStringLiteral("the rollout halted (--halt-revert)"));
            return;
        }
        // The hash decides what happened: the sent script means that the save arrived, the backup
        // means that it did not or was undone, and anything else is rolled back. A rollback
        // already begun is looked at first, because holding the backup then has another meaning.
        const QByteArray held = heldHash();
        if (state.hasBegun(ChangeStage::RollbackSave)) {
            // Holding the backup is enough only if no restart was involved or the rollback's own
            // restart was seen through. Otherwise the gateway may have the backup saved and still
            // run the change, so the whole rollback is repeated.
            if (held == m_backupHash &&
                (!m_restarted || state.endedDone(ChangeStage::RollbackAwait))) {
                rolledBack(QStringLiteral("a rollback that was under way"), QString(),
                           QStringLiteral("the earlier run had rolled it back"));
                return;
            }
            rollBack(QStringLiteral("a rollback that was under way when the run ended"));
            return;
        }
        if (held == m_sentHash) {
            m_saved = Saved::Yes;
            if (!m_plan.restart) {
                r.notes << QStringLiteral(
                    "the gateway holds the change, saved and verified; it applies it when it "
                    "restarts; record closed");
                closeRecord();
                return;
            }
            // The change is saved, but no completed wait for the gateway is on record after its
            // restart. Without that proof it is rolled back, not restarted once more.
            if (!state.endedDone(ChangeStage::Await)) {
                rollBack(QStringLiteral("the change was not verified after a restart (the run "
                                        "ended %1)")
                             .arg(state.reached()));
                return;
            }
            m_verifiedAfterRestart = true;
            r.fields.insert(QStringLiteral("restarted"), true);
            QString reason;
            int code = exitcode::VerifyFailed;
            // The health check is done again in full with a fresh deadline, because the earlier
            // run may have stopped in the middle of it.
            if (!checkHealth(deadlineFromNow(), &reason, &code)) {
                // With m_left set, an interruption has already left the record for a later
                // recover, and no rollback may start.
                if (!m_left) {
                    rollBack(reason);
                }
                return;
            }
            r.notes << QStringLiteral(
                           "the gateway holds the change, restarted, verified%1; "
                           "record closed")
                           .arg(m_plan.healthy.isEmpty() ? QString() : QStringLiteral(", healthy"));
            closeRecord();
            return;
        }
        // No rollback had begun, so the backup's configuration here means that the save never took
        // hold. It is reported through rolledBack() without sending anything.
        if (held == m_backupHash) {
            m_saved = Saved::No;
            rolledBack(QStringLiteral("the change did not reach the gateway"), QString(),
                       QStringLiteral("the gateway holds its configuration from before"));
            return;
        }
        rollBack(QStringLiteral("the gateway holds neither the change nor its backup"));
    }

private:
    // JSON "after" says what the gateway holds: from a save on, unknown until it is read.
    void unknownHeld() { r.fields.insert(QStringLiteral("after"), QJsonValue()); }
    // Takes the driver's settings, so it tells the truth only right after a fresh read; after an
    // edit or a save it would show what was meant, not what the gateway has.
    void readHeld() {
        r.fields.insert(
            QStringLiteral("after"),
            QString::fromLocal8Bit(maskedText(configurationScript(d.main()), o.showSecrets)));
    }

    // The fields that depend on how the whole flow ended.
    void finalReport() {
        // Three states: true, false, or null when it was never found out whether the gateway took
        // the save.
        r.fields.insert(QStringLiteral("saved"), m_saved == Saved::Yes  ? QJsonValue(true)
                                                 : m_saved == Saved::No ? QJsonValue(false)
                                                                        : QJsonValue());
        // A change that the gateway may hold and that no restart confirmed takes effect at
        // its next restart.
        const bool needed =
            m_saved != Saved::No && !m_verifiedAfterRestart && !m_rolledBack && r.changed;
        r.fields.insert(QStringLiteral("restart_needed"), needed);
        // A path is reported only for a change that was left for recover. For any other ending the
        // field goes back to null.
        if (!m_left) {
            r.fields.insert(QStringLiteral("journal"), QJsonValue());
        }
    }

    QString backupHint() const {
        return m_backup.isEmpty()
                   ? QString()
                   : QStringLiteral("\nthe backup %1 restores the gateway as it was").arg(m_backup);
    }

    // A reading of m_clock in milliseconds: with 4000 elapsed and 120 seconds to confirm, the
    // deadline is 124000.
    qint64 deadlineFromNow() const { return m_clock.elapsed() + m_plan.confirmSeconds * 1000LL; }

    // The target's own endpoint stands first, so in each round the fallback is tried only after it
    // has failed.
    QList<Endpoint> ways() const { return QList<Endpoint>{t.endpoint} << m_plan.fallback; }

    bool writeBackup(const QByteArray& head, const QList<QByteArray>& script) {
        // Every change keeps one: it is what a rollback and recover restore.
        const QString dir = !o.backupDir.isEmpty() ? o.backupDir : defaultBackupDir();
        const QString name =
            QFileInfo(backupFileOf(dir, t.name, QDateTime::currentDateTimeUtc())).fileName();
        QString error;
        if (!QDir().mkpath(dir)) {
            r.fail(exitcode::Error, QStringLiteral("cannot create %1; nothing was sent").arg(dir));
            return false;
        }
        if (o.backupDir.isEmpty()) {
            // A folder of our own, holding secrets: its owner's alone.
            QFile::setPermissions(
                dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        BackupOutcome done;
        if (!writeBackupFile(dir, name, head, script, o.keys, &done, &error)) {
            r.fail(exitcode::Error, error + "; nothing was sent");
            return false;
        }
        // The path that writeBackupFile reports is the one to keep, not one put together from
        // folder and name here: rollback messages and the record refer to it.
        const QString path = done.path;
        m_backup = path;
        r.fields.insert(QStringLiteral("backup"), path);
        r.notes << QStringLiteral("backup %1").arg(path);
        return true;
    }

    bool openRecord(const QString& command) {
        ChangeHeader h;
        h.target = t.name;
        h.endpoint = t.endpoint.text();
        h.inventory = o.inventory.isEmpty() ? QString() : QDir(o.inventory).absolutePath();
        h.login = t.login.isEmpty() ? o.login : t.login;
        h.command = command;
        // Made absolute, as the inventory's path is, because recover may be started from another
        // working directory.
        h.backup = QFileInfo(m_backup).absoluteFilePath();
        h.sentHash = m_sentHash;
        h.backupHash = m_backupHash;
        h.restart = m_plan.restart;
        h.confirmSeconds = m_plan.confirmSeconds;
        h.healthy = m_plan.healthy;
        h.soakSeconds = m_plan.soakSeconds;
        h.fallback = m_plan.fallback.isEmpty() ? QString() : m_plan.fallback.first().text();
        // The deadline counts from here. With 120 seconds to confirm and 60 to soak, a change with
        // restart gets 3 * 120 + 60 = 420 seconds, and one without gets 180.
        h.begun = QDateTime::currentDateTimeUtc();
        // Saved, read back, restarted, back and healthy, each within --confirm at most.
        h.deadline = h.begun.addSecs(qint64(m_plan.confirmSeconds) * (m_plan.restart ? 3 : 1) +
                                     m_plan.soakSeconds);
        h.pid = QCoreApplication::applicationPid();
        QString error;
        // Made with the save begun: the save follows at once.
        m_record =
            ChangeRecord::create(journalFolder(), h, ChangeStage::Save, o.ignoreJournal, &error);
        // Without a record a killed run could not be recovered, so the change stops here, while
        // the gateway is still untouched.
        if (!m_record) {
            r.fail(exitcode::Error, error + QStringLiteral("; nothing was sent"));
            return false;
        }
        return true;
    }

    // A stage written to the journal before it starts; false when that failed.
    bool begin(ChangeStage stage) {
        // The driver's stage begins even if the journal cannot be written. The forward stages go
        // on regardless of a false result; rollBack() is the one that gives up on it. With no
        // record held there is nothing to write, which counts as success.
        d.beginStage();
        QString error;
        if (!m_record || m_record->begin(stage, &error)) {
            return true;
        }
        journalTrouble(error);
        return false;
    }

    // The outcome "done" is the one recover relies on: it asks whether Await or RollbackAwait
    // ended that way. After the record has been closed or left, this does nothing.
    void end(ChangeStage stage, const char* outcome) {
        if (m_record) {
            m_record->end(stage, QLatin1String(outcome));
        }
    }

    void journalTrouble(const QString& error) {
        // A journal that cannot be written is likely to fail at the next stage as well; the
        // operator is told once.
        if (!m_journalTroubleSaid) {
            m_journalTroubleSaid = true;
            r.notes << QStringLiteral("%1: zorv-cli recover cannot rely on this record").arg(error);
        }
    }

    // The change held. In a wave that may yet be rolled back its record stays, unheld, until
    // the wave is judged.
    void held() {
        if (o.keepRecords) {
            // Lets go of the record without finish(), which is what leaves it in the journal.
            m_record.reset();
        } else {
            closeRecord();
        }
    }

    void closeRecord() {
        if (m_record) {
            // finish() ends the record in the journal, and the reset makes later calls of end()
            // and closeRecord() do nothing.
            m_record->finish();
            m_record.reset();
        }
    }

    // The change ends unverified: its record stays for recover.
    void leaveRecord(int code, const QString& message) {
        // Tells the callers further up that the ending has been reported and the record is to
        // stay, so they return without a rollback.
        m_left = true;
        if (m_record) {
            // The path has to be taken before the reset. Callers that quote it in their message
            // have built that text before the call, for the same reason.
            r.fields.insert(QStringLiteral("journal"), m_record->path());
            m_record.reset();
        }
        r.fail(code, message + backupHint());
    }

    void leaveForRecover(const QString& what) {
        leaveRecord(exitcode::RollbackFailed,
                    QStringLiteral("%1 %2: the gateway's state is not verified\nthe journal "
                                   "keeps the change (%3): zorv-cli recover finishes it or "
                                   "rolls it back")
                        .arg(interrupted(), what, m_record ? m_record->path() : QString()));
    }

    // Connects, logs in and reads, each way in turn, with growing pauses between the rounds,
    // until one answers or `untilMs` has passed (after at least kLeastTries rounds). A
    // refused login is not tried again.
    bool reach(const QList<Endpoint>& candidates, qint64 untilMs, Endpoint* answered,
               QString* last) {
        // A quarter of the time left, but between 100 ms and one second, so that the least number
        // of tries fits into a short deadline: 2 seconds left give a pause of 500 ms, 120 seconds
        // give the full 1000 ms.
        qint64 pause = qMin(kFirstPauseMs,
                            qMax<qint64>(100, (untilMs - m_clock.elapsed()) / (kLeastTries + 1)));
        for (int round = 1;; ++round) {
            for (const Endpoint& way : candidates) {
                Failure failure;
                // On success the link stays open and the driver's settings are those just read,
                // which callers compare at once. When reach() returns false, the last link tried
                // has been closed.
                if (d.open(way, &failure)) {
                    *answered = way;
                    return true;
                }
                *last = way.text() + ": " + failure.message.section(QLatin1Char('\n'), -1);
                d.close();
                // This also skips the ways not yet tried in this round.
                if (failure.code == exitcode::Refused) {
                    return false;
                }
            }
            const qint64 left = untilMs - m_clock.elapsed();
            // The first three rounds are made even if the deadline has already passed. Only the
            // end of the time granted after an interruption cuts them short.
            if ((round >= kLeastTries && left <= 0) || d.stageTimeIsUp()) {
                return false;
            }
            progress.say(QStringLiteral("waiting for the gateway: try %1").arg(round + 1));
            // Before the least number of tries is reached the pause is kept whole; after that it
            // is trimmed to the time left, though not below 100 ms.
            handleEventsFor(static_cast<quint32>(
                qMax<qint64>(100, round < kLeastTries ? pause : qMin(pause, left))));
            // From one second the pauses grow to 2, 4 and then 5 seconds, where they stay.
            pause = qMin(pause * 2, kLongestPauseMs);
        }
    }

    // Hashes the driver's settings, so it says what the gateway holds only while they are
    // unchanged since the last read.
    QByteArray heldHash() const {
        return scriptHash(joinScriptLines(configurationScript(d.main())));
    }

    // Through another way, the gateway must be this one: it holds what was sent to the
    // target or the target's backup. Anything else is another gateway, left untouched.
    bool isThisGateway(const Endpoint& way) {
        // The target's own endpoint is accepted whatever it holds; a configuration that matches
        // neither hash is then a case for a rollback.
        if (way.text() == t.endpoint.text()) {
            return true;
        }
        const QByteArray held = heldHash();
        if (held == m_sentHash || held == m_backupHash) {
            r.fields.insert(QStringLiteral("rollback_via"), way.text());
            return true;
        }
        // The link is closed before anything could be sent to the wrong gateway. The record is
        // left here, so a caller that gets false only has to return.
        d.close();
        leaveRecord(exitcode::RollbackFailed,
                    QStringLiteral("the fallback %1 reaches a gateway that holds neither what "
                                   "was sent to %2 nor its backup: another gateway, left "
                                   "untouched\n%2's state is unknown; the journal keeps its "
                                   "change for zorv-cli recover")
                        .arg(way.text(), t.name));
        return false;
    }

    void unreachable(const QString& last, const QString& since) {
        // After an interruption the stage has its own shorter limit, and the message names that
        // limit instead of --confirm, which was not what ended the wait.
        const QString why =
            d.stageTimeIsUp()
                ? QStringLiteral("%1: the gateway did not answer in the %2 s left after it")
                      .arg(interrupted())
                      .arg(kFinishStageMs / 1000)
                : QStringLiteral("the gateway did not answer for %1 s (%2 tries at least)")
                      .arg(m_plan.confirmSeconds)
                      .arg(kLeastTries);
        leaveRecord(exitcode::RollbackFailed,
                    QStringLiteral("!!! %1 %2 (last: %3)\n!!! %4 may hold a change that nobody "
                                   "verified, which takes effect when it next restarts (after a "
                                   "power cut too)\n!!! the journal keeps the change (%5): "
                                   "zorv-cli recover finishes it or rolls it back once the "
                                   "gateway answers")
                        .arg(why, since, last, t.name, m_record ? m_record->path() : QString()));
    }

    // The gateway's script as just read against what it should be; empty when alike.
    QByteArray differences(const QList<QByteArray>& wanted, const QByteArray& wantedName) {
        const QList<QByteArray> kept = configurationScript(d.main());
        if (kept == wanted) {
            return {};
        }
        // The wanted script is the old side of the diff: lines with a minus were expected, lines
        // with a plus are what the gateway reports.
        return unifiedDiff(wanted, kept, wantedName, t.name.toLocal8Bit() + " (read back)",
                           o.showSecrets ? shownAsIs : maskSecretLine);
    }

    // The save and its read-back; false when the flow ended there.
    bool saveAndReadBack() {
        progress.say(QStringLiteral("saving"));
        // The record was made with the save begun.
        d.beginStage();
        Failure failure;
        // Set before the save, so that every ending from here until the next read says null and
        // not the configuration from before.
        unknownHeld();
        // The answer to the save is a first opinion only. The read-back below can turn an unknown
        // or even a refused save into a saved one, or an unknown one into not saved.
        const bool confirmed = d.save(&failure);
        // Once the framing went out, only the gateway knows whether it took the script.
        m_saved = !confirmed ? Saved::Unknown : d.saveRefusedByGateway() ? Saved::No : Saved::Yes;
        end(ChangeStage::Save, m_saved == Saved::Yes  ? "done"
                               : m_saved == Saved::No ? "refused"
                                                      : "unknown");
        const QStringList remarks = gatewayRemarks(d.saveRemarks());
        // A refused save has left nothing to take back, so an interruption then does not start a
        // rollback; the read-back confirms it instead.
        if (interruption() != 0 && m_saved != Saved::No) {
            rollBack(interrupted() + QStringLiteral(" during the save"));
            return false;
        }
        progress.say(QStringLiteral("reading back"));
        begin(ChangeStage::ReadBack);
        // What the gateway kept is what a fresh read reports.
        d.close();
        Endpoint way;
        QString last;
        // Only the target's own endpoint is tried; the fallback is for rollback and recover.
        if (!reach({t.endpoint}, deadlineFromNow(), &way, &last)) {
            end(ChangeStage::ReadBack, "failed");
            // The gateway itself said that it did not take the script, so this counts as no change
            // and the record is closed, although the read-back is missing.
            if (m_saved == Saved::No) {
                r.changed = false;
                closeRecord();
                r.fail(exitcode::VerifyFailed,
                       lines(remarks) + QStringLiteral("the gateway refused the save, "
                                                       "and could not be read back "
                                                       "(last: %1)")
                                            .arg(last));
                return false;
            }
            unreachable(last, confirmed
                                  ? QStringLiteral("after its save")
                                  : QStringLiteral("after the link was lost during its "
                                                   "save (%1)")
                                        .arg(failure.message.section(QLatin1Char('\n'), 0, 0)));
            return false;
        }
        end(ChangeStage::ReadBack, "done");
        readHeld();
        const QList<QByteArray> held = configurationScript(d.main());
        if (held == m_after) {
            // The gateway holds exactly what was sent, and that outweighs a lost link or a
            // refusal. The note keeps what was odd about the save.
            if (m_saved != Saved::Yes) {
                r.notes << QStringLiteral(
                               "the save's end was not seen (%1), but the read-back "
                               "shows that the gateway took it")
                               .arg(confirmed ? QStringLiteral("the gateway's answer")
                                              : failure.message.section(QLatin1Char('\n'), 0, 0));
            }
            m_saved = Saved::Yes;
            r.notes << remarks;
            return true;
        }
        // A save that the gateway confirmed does not come in here even if the old script is still
        // there: that is a contradiction, and it is handled below as a failed verification.
        if (held == m_before && m_saved != Saved::Yes) {
            // The gateway has not changed: there is nothing to undo.
            const bool refused = m_saved == Saved::No;
            m_saved = Saved::No;
            r.changed = false;
            closeRecord();
            if (refused) {
                r.fail(exitcode::VerifyFailed,
                       lines(remarks) + QStringLiteral("the gateway refused the save: it keeps "
                                                       "its configuration (read back)"));
            } else {
                r.fail(failure.code,
                       QStringLiteral("saving: %1\nthe read-back shows that the gateway kept its "
                                      "configuration: nothing changed")
                           .arg(failure.message));
            }
            return false;
        }
        // Something other than the sent script was kept, or the confirmed save had no effect. It
        // is treated as saved, so the report still warns that a restart may bring it into effect.
        m_saved = Saved::Yes;
        const QByteArray mismatch = differences(m_after, "sent");
        r.fields.insert(QStringLiteral("verify_diff"), QString::fromLocal8Bit(mismatch));
        // The cause first; what the gateway said to the save and the difference after it.
        const QString why =
            QStringLiteral(
                "verification failed: the gateway reports other settings than were sent:\n") +
            lines(remarks) + QString::fromLocal8Bit(mismatch);
        // Without --restart nothing has taken effect, so the gateway is left as it is and the
        // message names the backup. With --restart the operator asked for the change to be carried
        // through, and it is taken back.
        if (m_plan.restart && !m_plan.noRollback) {
            rollBack(why);
        } else {
            closeRecord();
            r.fail(exitcode::VerifyFailed, why + backupHint());
        }
        return false;
    }

    void restartConfirmOrRollBack(const QString& success) {
        QString reason;
        int code = exitcode::VerifyFailed;
        if (!restartAndConfirm(&reason, &code)) {
            // An interruption or a strange gateway has already been reported with the record left;
            // a second report would replace it.
            if (m_left) {
                return;
            }
            if (m_plan.noRollback) {
                // With --no-rollback the operator keeps the change as it is, so the record is
                // closed and recover will not undo it later.
                closeRecord();
                r.fail(code,
                       reason + QStringLiteral("\nnot rolled back (--no-rollback)") + backupHint());
            } else {
                rollBack(reason);
            }
            return;
        }
        r.notes << success + (m_plan.healthy.isEmpty() ? QString() : QStringLiteral(", healthy"));
        held();
    }

    bool restartAndConfirm(QString* reason, int* code) {
        // One deadline for the way back and the health check together: a gateway that returns
        // after 90 of 120 seconds has 30 left to match the patterns.
        const qint64 until = deadlineFromNow();
        Endpoint way;
        if (!restartAndAwait({t.endpoint}, t.endpoint, until, ChangeStage::Restart,
                             ChangeStage::Await, &way, reason)) {
            *code = exitcode::NoConnection;
            return false;
        }
        progress.say(QStringLiteral("verifying"));
        // Compares the settings from the read that ended the wait, so no further read is needed.
        const QByteArray mismatch = differences(m_after, "sent");
        if (!mismatch.isEmpty()) {
            r.fields.insert(QStringLiteral("verify_diff"), QString::fromLocal8Bit(mismatch));
            *reason = QStringLiteral(
                          "after the restart the gateway reports other settings than were "
                          "sent:\n") +
                      QString::fromLocal8Bit(mismatch);
            return false;
        }
        // Set before the health check, because it is about the configuration only: the gateway
        // runs what was sent, healthy or not, and needs no further restart.
        m_verifiedAfterRestart = true;
        return checkHealth(until, reason, code);
    }

    // The --healthy patterns, read from the status until all match (by `untilMs`), then for
    // --soak seconds on end.
    bool checkHealth(qint64 untilMs, QString* reason, int* code) {
        // With no pattern to check, the gateway counts as healthy without its status being read.
        if (m_plan.healthy.isEmpty()) {
            r.fields.insert(QStringLiteral("healthy"), true);
            return true;
        }
        if (interruption() != 0) {
            leaveForRecover(QStringLiteral("before the health check"));
            return false;
        }
        progress.say(QStringLiteral("checking health"));
        begin(ChangeStage::Health);
        // Stays -1 until all patterns match for the first time; from then on it is the time at
        // which the soak is over.
        qint64 soakEnd = -1;
        for (;;) {
            QString status;
            if (!readStatus(untilMs, &status, reason, code)) {
                break;
            }
            r.fields.insert(QStringLiteral("status"), status);
            QString pattern;
            const Health health = judge(m_plan.healthy, status, &pattern);
            // Neither healthy nor unhealthy, so the field is null. The caller still gets false and
            // treats it like any other failed check.
            if (health == Health::CannotJudge) {
                *reason = QStringLiteral(
                              "the health could not be judged: --healthy '%1' reached the "
                              "limit of what a regular expression may try on the status")
                              .arg(pattern);
                r.fields.insert(QStringLiteral("healthy"), QJsonValue());
                end(ChangeStage::Health, "failed");
                return false;
            }
            // Without --soak the end is set to the present moment, and the test for success below
            // already holds in this same round.
            if (health == Health::Matches && soakEnd < 0) {
                soakEnd = m_clock.elapsed() + m_plan.soakSeconds * 1000LL;
            }
            // Once soaking, a single status that does not match ends the check, even if time to
            // confirm is left; the soak does not begin again.
            if (health == Health::DoesNotMatch && soakEnd >= 0) {
                *reason = QStringLiteral(
                              "the status stopped matching --healthy '%1' within "
                              "--soak %2%3")
                              .arg(pattern)
                              .arg(m_plan.soakSeconds)
                              .arg(nearestQuote(status, pattern));
                break;
            }
            // The deadline for the first match plays no part here, so a soak may run on past it.
            if (health == Health::Matches && m_clock.elapsed() >= soakEnd) {
                r.fields.insert(QStringLiteral("healthy"), true);
                end(ChangeStage::Health, "done");
                return true;
            }
            // Comes after the test for success, so a status that completes the check still counts
            // even when the time after an interruption has just run out.
            if (d.stageTimeIsUp()) {
                end(ChangeStage::Health, "failed");
                leaveForRecover(QStringLiteral("during the health check"));
                return false;
            }
            if (health == Health::DoesNotMatch && m_clock.elapsed() >= untilMs) {
                *reason = QStringLiteral(
                              "the status after the restart does not match --healthy "
                              "'%1' within %2 s%3")
                              .arg(pattern)
                              .arg(m_plan.confirmSeconds)
                              .arg(nearestQuote(status, pattern));
                break;
            }
            progress.say(soakEnd >= 0 ? QStringLiteral("healthy; soaking")
                                      : QStringLiteral("waiting for health"));
            handleEventsFor(kPollPauseMs);
        }
        // Reached by the breaks above: the status could not be read, stopped matching during the
        // soak, or did not match in time. Each has set the reason.
        r.fields.insert(QStringLiteral("healthy"), false);
        end(ChangeStage::Health, "failed");
        return false;
    }

    // The status text; a lost link is opened again within the time left.
    bool readStatus(qint64 untilMs, QString* status, QString* reason, int* code) {
        QList<QByteArray> statusLines;
        Failure failure;
        if (d.status(&statusLines, &failure)) {
            *status = QString::fromLocal8Bit(joinScriptLines(statusLines));
            return true;
        }
        // Only a lost link is worth a second attempt; other failures are reported with their own
        // code.
        if (failure.code == exitcode::NoConnection) {
            d.close();
            Endpoint way;
            QString last;
            // Late in a soak untilMs may already have passed, and reach() then still makes its
            // least number of tries. If the gateway cannot be reached, failure keeps the first
            // error, which is the one reported.
            if (reach({t.endpoint}, untilMs, &way, &last) && d.status(&statusLines, &failure)) {
                *status = QString::fromLocal8Bit(joinScriptLines(statusLines));
                return true;
            }
        }
        *reason = QStringLiteral("reading the status after the restart: ") + failure.message;
        *code = failure.code;
        return false;
    }

    // Restarts the gateway on the link open now (the way restartedOn), then tries the ways
    // to it in turn until one answers a login and a whole read, by `untilMs`.
    bool restartAndAwait(const QList<Endpoint>& candidates, const Endpoint& restartedOn,
                         qint64 untilMs, ChangeStage restartStage, ChangeStage awaitStage,
                         Endpoint* answered, QString* reason) {
        progress.say(QStringLiteral("restarting"));
        begin(restartStage);
        Failure failure;
        bool wentDown = false;
        if (!d.restartWatching(&wentDown, &failure)) {
            end(restartStage, "failed");
            *reason = QStringLiteral("restarting: ") + failure.message;
            return false;
        }
        // From here on the gateway may be running the new script, so rollBack() must restart it
        // again and not only save the backup.
        m_restarted = true;
        r.fields.insert(QStringLiteral("restarted"), true);
        end(restartStage, "done");
        // A new wait is not started after a signal. The restart has gone out and its outcome is
        // open, so the record is left for recover.
        if (interruption() != 0) {
            leaveForRecover(QStringLiteral("after the restart"));
            return false;
        }
        // The wait gets what is left of the caller's deadline, 0 and not a negative number once it
        // has passed. The restarted endpoint is named to the driver only if the gateway was seen
        // to go down.
        begin(awaitStage);
        // Tried at once: the window's fixed 40 s would only hold the change up. The link the
        // gateway closed (or the silence on the line) shows it went, however short the
        // restart.
        if (!d.awaitReturn(
                candidates, qMax<qint64>(0, untilMs - m_clock.elapsed()),
                wentDown ? restartedOn.text() : QString(),
                [this](qint64 waitedMs) {
                    progress.say(
                        QStringLiteral("waiting for the gateway: %1 s").arg(waitedMs / 1000));
                },
                answered, &failure)) {
            end(awaitStage, "failed");
            // After an interruption the time ran out, so the change is left for recover. The
            // reason is still filled in, but callers look at m_left first.
            if (d.stageTimeIsUp()) {
                leaveForRecover(QStringLiteral("while waiting for the gateway to come back"));
            }
            *reason = failure.message;
            return false;
        }
        end(awaitStage, "done");
        readHeld();
        // Another gateway there has left the record and said so.
        return isThisGateway(*answered);
    }

    void rollBack(const QString& reason) {
        // The reason is recorded and shown before any work starts, so a run killed during the
        // rollback has still said why it began.
        r.fields.insert(QStringLiteral("rollback_reason"), reason);
        r.showSoFar();
        progress.say(QStringLiteral("rolling back"));
        // The link may be in any state after a failure. Reconnecting also brings a fresh read, by
        // which a fallback is checked to lead to the same gateway.
        d.close();
        // Unlike the stages before it, a rollback does not go on without its journal entry:
        // recover decides by that entry whether a gateway holding the backup was rolled back or
        // never changed.
        if (!begin(ChangeStage::RollbackSave)) {
            rollbackFailed(reason, QStringLiteral("the journal cannot be written"));
            return;
        }
        Endpoint way;
        QString last;
        if (!reach(ways(), deadlineFromNow(), &way, &last)) {
            end(ChangeStage::RollbackSave, "failed");
            rollbackFailed(reason,
                           QStringLiteral("the gateway cannot be reached (last: %1)").arg(last));
            return;
        }
        if (!isThisGateway(way)) {
            end(ChangeStage::RollbackSave, "failed");
            return;
        }
        // Loads the backup over the settings just read. Any line that finds no place would make
        // the saved script something other than the backup, so nothing is sent then.
        if (!readConfigurationScript(d.main(), joinScriptLines(m_before)).isEmpty()) {
            end(ChangeStage::RollbackSave, "failed");
            rollbackFailed(reason, QStringLiteral("the backup does not read back into settings"));
            return;
        }
        Failure failure;
        unknownHeld();
        if (!d.save(&failure)) {
            end(ChangeStage::RollbackSave, "unknown");
            rollbackFailed(reason, QStringLiteral("saving the backup: ") + failure.message);
            return;
        }
        if (d.saveRefusedByGateway()) {
            end(ChangeStage::RollbackSave, "refused");
            rollbackFailed(reason, lines(gatewayRemarks(d.saveRemarks())) +
                                       QStringLiteral("the gateway refused the save of the "
                                                      "backup"));
            return;
        }
        end(ChangeStage::RollbackSave, "done");
        QString why;
        // m_restarted also covers a restart made by an earlier run, which recover() took from the
        // record.
        if (m_restarted) {
            // The gateway runs the change: only a restart brings the backup into effect.
            if (!restartAndAwait(ways(), way, deadlineFromNow(), ChangeStage::RollbackRestart,
                                 ChangeStage::RollbackAwait, &way, &why)) {
                // If the record has been left, the failure is already reported, and
                // rollbackFailed() would report it a second time.
                if (!m_left) {
                    rollbackFailed(reason, why);
                }
                return;
            }
        } else {
            // Nothing took effect yet; what the gateway keeps is what counts.
            d.close();
            // The list holds a copy of way, so the answer can be written back to the same
            // variable. The backup is read back over the endpoint it was saved through.
            if (!reach({way}, deadlineFromNow(), &way, &last)) {
                rollbackFailed(reason, QStringLiteral("reading back the backup: ") + last);
                return;
            }
        }
        readHeld();
        progress.say(QStringLiteral("verifying the rollback"));
        // The rollback counts as done only when the gateway reports the backup line for line; an
        // accepted save alone is not enough.
        const QByteArray mismatch = differences(m_before, "backup");
        if (!mismatch.isEmpty()) {
            rollbackFailed(reason, QStringLiteral("the gateway reports other settings than the "
                                                  "backup:\n") +
                                       QString::fromLocal8Bit(mismatch));
            return;
        }
        rolledBack(reason, way.text() == t.endpoint.text() ? QString() : way.text(),
                   m_restarted ? QStringLiteral("restarted, read back and verified")
                               : QStringLiteral("read back and verified"));
    }

    void rolledBack(const QString& reason, const QString& via, const QString& how) {
        m_rolledBack = true;
        // The gateway is as it was, so the result no longer counts as changed and no restart is
        // asked for.
        r.changed = false;
        r.fields.insert(QStringLiteral("rolled_back"), true);
        // rollBack() has already put in its reason. It is filled here for recover(), which also
        // comes straight to this method when there is nothing left to undo.
        if (r.fields.value(QStringLiteral("rollback_reason")).isNull()) {
            r.fields.insert(QStringLiteral("rollback_reason"), reason);
        }
        closeRecord();
        // Even a rollback that succeeded is a failure of the command: the change that was asked
        // for is not in place, and the exit code says so.
        r.fail(exitcode::RolledBack,
               QStringLiteral("rolled back: %1\nthe gateway is back on its configuration from "
                              "before the change%2, %3%4")
                   .arg(reason,
                        m_backup.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_backup), how,
                        via.isEmpty() ? QString()
                                      : QStringLiteral(", through the fallback %1").arg(via)));
    }

    void rollbackFailed(const QString& reason, const QString& why) {
        m_left = true;
        if (m_record) {
            r.fields.insert(QStringLiteral("journal"), m_record->path());
        }
        // All places are filled by one call of arg(), so a percent sign and digit inside the
        // quoted reasons is not taken for a place.
        r.fail(exitcode::RollbackFailed,
               QStringLiteral("the rollback failed: %1\nthe gateway's state is unknown. The "
                              "rollback was started because: %2\nrestore it by hand from the "
                              "backup %3: zorv-cli apply %4 %3 --restart%5")
                   .arg(why, reason, m_backup, t.name,
                        m_record ? QStringLiteral("\nor let zorv-cli recover try again: the "
                                                  "journal keeps the change (%1)")
                                       .arg(m_record->path())
                                 : QString()));
        // Released without finish(), so the record stays for recover, and only after the message
        // has taken its path.
        m_record.reset();
    }

    GatewayDriver& d;
    const Options& o;
    const Target& t;
    Result& r;
    ProgressLine progress;
    QElapsedTimer m_clock;
    Plan m_plan;
    // What a rollback restores: the script read before the change, or in recover() the one from
    // the backup file.
    QList<QByteArray> m_before;
    QList<QByteArray> m_after;
    QByteArray m_backupHash;
    QByteArray m_sentHash;
    QString m_backup;
    // Null before the record is opened and after it is closed or left; the stages then run without
    // writing to the journal.
    std::unique_ptr<ChangeRecord> m_record;
    Saved m_saved = Saved::No;
    bool m_restarted = false;
    bool m_verifiedAfterRestart = false;
    bool m_rolledBack = false;
    // The change ended without a verified state. It keeps the journal's path in the report and
    // stops callers from acting on the failure again.
    bool m_left = false;
    bool m_journalTroubleSaid = false;
};

}  // namespace

// Gives a change's report all its fields from the start, so that a run that ends early has the
// same keys as a complete one. Null means not known or not applicable, and rolledBack() depends on
// a null rollback_reason to see that none was given yet.
void startChangeReport(const Options& o, Result& r) {
    r.fields.insert(QStringLiteral("dry_run"), o.dryRun);
    r.fields.insert(QStringLiteral("changed_settings"), QJsonArray());
    r.fields.insert(QStringLiteral("saved"), false);
    r.fields.insert(QStringLiteral("restart_needed"), false);
    r.fields.insert(QStringLiteral("restarted"), false);
    r.fields.insert(QStringLiteral("healthy"), QJsonValue());
    r.fields.insert(QStringLiteral("rolled_back"), false);
    r.fields.insert(QStringLiteral("rollback_reason"), QJsonValue());
    r.fields.insert(QStringLiteral("backup"), QJsonValue());
    r.fields.insert(QStringLiteral("journal"), QJsonValue());
}

void saveChange(GatewayDriver& driver, const Options& options, const Target& target,
                const QList<QByteArray>& before, const QList<QByteArray>& after,
                const QByteArray& fileHeader, Result& result) {
    // The flow is a temporary that is destroyed at the end of this statement, so its closing
    // fields are in the result before the function returns.
    ChangeFlow(driver, options, target, result).run(before, after, fileHeader);
}

void recoverChange(GatewayDriver& driver, const Options& options, const Target& target,
                   const ChangeRecordState& record, Result& result) {
    // Has to come before the flow, which writes its findings over these defaults; done later, it
    // would wipe them out.
    startChangeReport(options, result);
    ChangeFlow(driver, options, target, result).recover(record);
}

// Tells the operator on stderr what becomes of each change still under way in this process when a
// signal arrives. It only describes: the flow itself acts on the interruption at its own checks,
// and this wording has to follow them.
void announceUnfinishedChanges(int signal) {
    for (ChangeRecord* record : ChangeRecord::held()) {
        const bool restarted = record->hasBegun(ChangeStage::Restart);
        ChangeStage stage;
        const bool inStage = record->inStage(&stage);
        QString next;
        // Tested first, because stage has no value when no stage is under way.
        if (!inStage) {
            next = QStringLiteral("stopping after the step under way");
        } else if (stage == ChangeStage::ReadBack && !record->header().restart) {
            next = QStringLiteral("finishing %1 (at most %2 s), then done")
                       .arg(stageWords(stage))
                       .arg(kFinishStageMs / 1000);
        } else {
            // Before the restart a signal leads to a rollback that needs no restart of its own.
            // After it, the change is finished if the stage under way was the last, or left in the
            // journal.
            next = QStringLiteral("finishing %1 (at most %2 s), then %3")
                       .arg(stageWords(stage))
                       .arg(kFinishStageMs / 1000)
                       .arg(restarted ? QStringLiteral("done if nothing is left to check; "
                                                       "else the journal keeps the change for "
                                                       "zorv-cli recover")
                                      : QStringLiteral("rolling back to the backup (no restart "
                                                       "needed)"));
        }
        std::fprintf(stderr, "zorv-cli: %s: %s: %s\n", signalName(signal),
                     qPrintable(record->header().target), qPrintable(next));
    }
    std::fflush(stderr);
}
