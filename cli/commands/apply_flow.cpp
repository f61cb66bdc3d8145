#include "cli/commands/apply_flow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include "cli/command_support.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/interruption.h"
#include "cli/output_paths.h"
#include "cli/progress_line.h"
#include "cli/session_log.h"
#include "configuration/backup_file.h"
#include "configuration/script_file.h"
#include "configuration/unified_diff.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

QByteArray shownAsIs(const QByteArray& line) {
    return line;
}

// What the gateway said to a save besides its tags, as lines for the operator.
QStringList gatewayRemarks(const QList<QByteArray>& remarks) {
    QStringList out;
    for (const QByteArray& remark : remarks) {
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
    for (qsizetype n = pattern.size() - 1; n > 0; --n) {
        const QRegularExpression start(pattern.left(n));
        const QRegularExpressionMatch match =
            start.isValid() ? start.match(status) : QRegularExpressionMatch();
        if (!match.hasMatch() || match.capturedLength() == 0) {
            continue;
        }
        // The line of the match's last character; a line end belongs to the line it ends.
        qsizetype last = match.capturedEnd() - 1;
        while (last > match.capturedStart() && status[last] == QLatin1Char('\n')) {
            --last;
        }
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

class ChangeFlow {
public:
    ChangeFlow(GatewayDriver& driver, const Options& o, const Target& t, Result& r)
        : d(driver), o(o), t(t), r(r), progress(t.name) {}

    void run(const QList<QByteArray>& before, const QList<QByteArray>& after,
             const QByteArray& head) {
        m_before = before;
        if (!writeBackup(head, before)) {
            return;
        }
        if (interruption() != 0) {
            r.fail(exitcode::Error,
                   QStringLiteral("interrupted before the save; nothing was sent"));
            return;
        }
        // Once the script may go out, the save and its read-back finish whatever comes.
        d.setInterruptible(false);
        progress.say(QStringLiteral("saving"));
        Failure failure;
        unknownHeld();
        if (!d.save(&failure)) {
            QString message = QStringLiteral("saving: ") + failure.message;
            if (d.scriptSent()) {
                r.fields.insert(QStringLiteral("saved"), QJsonValue());
                message += QStringLiteral(
                               "\nthe whole script was sent: whether the gateway saved it "
                               "is unknown; compare with zorv-cli diff %1 FILE")
                               .arg(t.name);
            }
            r.fail(failure.code, message + backupHint());
            return;
        }
        r.fields.insert(QStringLiteral("saved"), true);
        const QStringList remarks = gatewayRemarks(d.saveRemarks());
        progress.say(QStringLiteral("reading back"));
        // What the gateway kept is what a fresh read reports.
        d.close();
        if (!d.open(t.endpoint, &failure)) {
            r.fail(failure.code, QStringLiteral("reading back after the save: ") + failure.message +
                                     backupHint());
            return;
        }
        readHeld();
        const QByteArray mismatch = differences(after, "sent");
        if (!mismatch.isEmpty()) {
            r.fields.insert(QStringLiteral("verify_diff"), QString::fromLocal8Bit(mismatch));
            // The cause first; what the gateway said to the save and the difference after it.
            const QString why = QStringLiteral(
                                    "verification failed: the gateway reports other settings than "
                                    "were sent:\n") +
                                remarks.join(QLatin1Char('\n')) + (remarks.isEmpty() ? "" : "\n") +
                                QString::fromLocal8Bit(mismatch);
            if (o.restart && !o.noRollback) {
                rollBack(why);
            } else {
                r.fail(exitcode::VerifyFailed, why + backupHint());
            }
            return;
        }
        r.notes << remarks;
        if (!o.restart) {
            r.fields.insert(QStringLiteral("restart_needed"), true);
            r.notes << QStringLiteral(
                           "saved and verified; the gateway applies it when it restarts "
                           "(zorv-cli restart %1 --wait, or save with --restart)")
                           .arg(t.name);
            return;
        }
        QString reason;
        int code = exitcode::VerifyFailed;
        if (!restartAndConfirm(after, &reason, &code)) {
            if (o.noRollback) {
                r.fail(code,
                       reason + QStringLiteral("\nnot rolled back (--no-rollback)") + backupHint());
            } else {
                rollBack(reason);
            }
            return;
        }
        r.fields.insert(QStringLiteral("restart_needed"), false);
        r.notes << QStringLiteral("saved, restarted, read back and verified%1")
                       .arg(o.healthy.isEmpty() ? QString() : QStringLiteral(", healthy"));
    }

private:
    // JSON "after" says what the gateway holds: from a save on, unknown until it is read.
    void unknownHeld() { r.fields.insert(QStringLiteral("after"), QJsonValue()); }
    void readHeld() {
        r.fields.insert(
            QStringLiteral("after"),
            QString::fromLocal8Bit(maskedText(configurationScript(d.main()), o.showSecrets)));
    }

    QString backupHint() const {
        return m_backup.isEmpty()
                   ? QString()
                   : QStringLiteral("\nthe backup %1 restores the gateway as it was").arg(m_backup);
    }

    bool writeBackup(const QByteArray& head, const QList<QByteArray>& script) {
        const QString dir = !o.backupDir.isEmpty() ? o.backupDir
                            : o.restart            ? defaultBackupDir()
                                                   : QString();
        if (dir.isEmpty()) {
            return true;
        }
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
        const QString path = done.path;
        m_backup = path;
        r.fields.insert(QStringLiteral("backup"), path);
        r.notes << QStringLiteral("backup %1").arg(path);
        return true;
    }

    // The gateway's script as just read against what it should be; empty when alike.
    QByteArray differences(const QList<QByteArray>& wanted, const QByteArray& wantedName) {
        const QList<QByteArray> kept = configurationScript(d.main());
        if (kept == wanted) {
            return {};
        }
        return unifiedDiff(wanted, kept, wantedName, shownName(t.name) + " (read back)",
                           o.showSecrets ? shownAsIs : maskSecretLine);
    }

    bool restartAndConfirm(const QList<QByteArray>& after, QString* reason, int* code) {
        Endpoint way;
        if (!restartAndAwait({t.endpoint}, &way, reason)) {
            *code = exitcode::NoConnection;
            return false;
        }
        readHeld();
        progress.say(QStringLiteral("verifying"));
        const QByteArray mismatch = differences(after, "sent");
        if (!mismatch.isEmpty()) {
            r.fields.insert(QStringLiteral("verify_diff"), QString::fromLocal8Bit(mismatch));
            *reason = QStringLiteral(
                          "after the restart the gateway reports other settings than were "
                          "sent:\n") +
                      QString::fromLocal8Bit(mismatch);
            return false;
        }
        if (o.healthy.isEmpty()) {
            r.fields.insert(QStringLiteral("healthy"), true);
            return true;
        }
        progress.say(QStringLiteral("checking health"));
        QList<QByteArray> lines;
        Failure failure;
        if (!d.status(&lines, &failure)) {
            r.fields.insert(QStringLiteral("healthy"), false);
            *reason = QStringLiteral("reading the status after the restart: ") + failure.message;
            *code = failure.code;
            return false;
        }
        const QString status = QString::fromLocal8Bit(joinScriptLines(lines));
        r.fields.insert(QStringLiteral("status"), status);
        for (const QString& pattern : o.healthy) {
            if (!QRegularExpression(pattern).match(status).hasMatch()) {
                r.fields.insert(QStringLiteral("healthy"), false);
                // One line: the whole status is the JSON "status".
                const QByteArray nearest = nearestStatusLine(status, pattern);
                *reason = QStringLiteral(
                              "the status after the restart does not match --healthy "
                              "'%1'%2")
                              .arg(pattern, nearest.isEmpty()
                                                ? QStringLiteral(" (no status line is near it)")
                                                : QStringLiteral(" (nearest: \"%1\")")
                                                      .arg(QString::fromLocal8Bit(nearest)));
                return false;
            }
        }
        r.fields.insert(QStringLiteral("healthy"), true);
        return true;
    }

    // Restarts the gateway on the link open now, then tries the ways to it in turn until
    // one answers a login and a whole read, within the confirm time.
    bool restartAndAwait(const QList<Endpoint>& ways, Endpoint* answered, QString* reason) {
        progress.say(QStringLiteral("restarting"));
        Failure failure;
        if (!d.restart(&failure)) {
            *reason = QStringLiteral("restarting: ") + failure.message;
            return false;
        }
        r.fields.insert(QStringLiteral("restarted"), true);
        if (!d.awaitReturn(
                ways, o.confirmSeconds * 1000LL,
                [this](qint64 waitedMs) {
                    progress.say(
                        QStringLiteral("waiting for the gateway: %1 s").arg(waitedMs / 1000));
                },
                answered, &failure)) {
            *reason = failure.message;
            return false;
        }
        return true;
    }

    void rollBack(const QString& reason) {
        r.fields.insert(QStringLiteral("rollback_reason"), reason);
        progress.say(QStringLiteral("rolling back"));
        QList<Endpoint> ways{t.endpoint};
        if (!o.fallback.isEmpty()) {
            Endpoint fallback;
            QString error;
            if (parseEndpoint(o.fallback, &fallback, &error)) {
                ways << fallback;
            }
        }
        d.close();
        QStringList tried;
        Endpoint way;
        bool reached = false;
        for (const Endpoint& candidate : ways) {
            Failure failure;
            if (d.open(candidate, &failure)) {
                way = candidate;
                reached = true;
                break;
            }
            tried << candidate.text() + ": " + failure.message;
            d.close();
        }
        if (!reached) {
            rollbackFailed(reason, QStringLiteral("the gateway cannot be reached (%1)")
                                       .arg(tried.join(QStringLiteral("; "))));
            return;
        }
        if (way.text() != t.endpoint.text()) {
            r.fields.insert(QStringLiteral("rollback_via"), way.text());
        }
        if (!readConfigurationScript(d.main(), joinScriptLines(m_before)).isEmpty()) {
            rollbackFailed(reason, QStringLiteral("the backup does not read back into settings"));
            return;
        }
        Failure failure;
        unknownHeld();
        if (!d.save(&failure)) {
            rollbackFailed(reason, QStringLiteral("saving the backup: ") + failure.message);
            return;
        }
        const bool restarted = r.fields.value(QStringLiteral("restarted")).toBool();
        QString why;
        if (restarted) {
            // The gateway runs the change: only a restart brings the backup into effect.
            if (!restartAndAwait(ways, &way, &why)) {
                rollbackFailed(reason, why);
                return;
            }
        } else {
            // Nothing took effect yet; what the gateway keeps is what counts.
            d.close();
            if (!d.open(way, &failure)) {
                rollbackFailed(reason,
                               QStringLiteral("reading back the backup: ") + failure.message);
                return;
            }
        }
        readHeld();
        progress.say(QStringLiteral("verifying the rollback"));
        const QByteArray mismatch = differences(m_before, "backup");
        if (!mismatch.isEmpty()) {
            rollbackFailed(reason, QStringLiteral("the gateway reports other settings than the "
                                                  "backup:\n") +
                                       QString::fromLocal8Bit(mismatch));
            return;
        }
        r.changed = false;
        r.fields.insert(QStringLiteral("rolled_back"), true);
        r.fail(
            exitcode::RolledBack,
            QStringLiteral("rolled back: %1\nthe gateway is back on its configuration from "
                           "before the change%2%3, read back and verified")
                .arg(reason, m_backup.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_backup),
                     restarted ? QStringLiteral(", restarted") : QString()));
    }

    void rollbackFailed(const QString& reason, const QString& why) {
        r.fail(exitcode::RollbackFailed,
               QStringLiteral("the rollback failed: %1\nthe gateway's state is unknown. The "
                              "rollback was started because: %2\nrestore it by hand from the "
                              "backup %3: zorv-cli apply %4 %3 --restart")
                   .arg(why, reason, m_backup, t.name));
    }

    GatewayDriver& d;
    const Options& o;
    const Target& t;
    Result& r;
    ProgressLine progress;
    QList<QByteArray> m_before;
    QString m_backup;
};

}  // namespace

void startChangeReport(const Options& o, Result& r) {
    r.fields.insert(QStringLiteral("dry_run"), o.dryRun);
    r.fields.insert(QStringLiteral("changed_settings"), QJsonArray());
    r.fields.insert(QStringLiteral("restart_needed"), false);
    r.fields.insert(QStringLiteral("restarted"), false);
    r.fields.insert(QStringLiteral("healthy"), QJsonValue());
    r.fields.insert(QStringLiteral("rolled_back"), false);
    r.fields.insert(QStringLiteral("rollback_reason"), QJsonValue());
    r.fields.insert(QStringLiteral("backup"), QJsonValue());
}

void saveChange(GatewayDriver& driver, const Options& options, const Target& target,
                const QList<QByteArray>& before, const QList<QByteArray>& after,
                const QByteArray& fileHeader, Result& result) {
    ChangeFlow(driver, options, target, result).run(before, after, fileHeader);
}
