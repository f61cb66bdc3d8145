#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

class SealingKeys;
class SettingsPages;

// Compliance over time, from the history `get --out DIR --git` keeps: per day, how many
// gateways' backups (as they stood at the end of that day, UTC) matched their intended file.

struct ComplianceDay {
    QDate date;
    int matched = 0;  // backups that matched their intended file
    int known = 0;    // gateways with a backup by then
};

// One version of a gateway's backup: when it was committed (committer time, seconds since
// the epoch) and whether it matched the intended file. A deleted file is a version that is no
// backup (known false).
struct BackupVersion {
    qint64 time = 0;
    bool known = true;
    bool matched = false;
};

// The days from last - days + 1 to last, each with the gateways counted by their latest
// version committed before that day ended. Each gateway's versions in the order of time. Pure.
QList<ComplianceDay> dailyCompliance(const QList<QList<BackupVersion>>& gateways, const QDate& last,
                                     int days);

// What `git log --format=%x01%ct --raw --no-abbrev --no-renames -z` says of each file: its
// versions by their blob ids (empty when the commit deleted it), oldest first. Pure.
struct FileChange {
    qint64 time = 0;
    QByteArray blob;
};
QMap<QString, QList<FileChange>> parseFileChanges(const QByteArray& log);

// The history of the repository for each gateway's file (its name in the repository) against
// its intended file (its contents), over the days up to today. A version matches when its
// script lines are the intended file's, or when both read into the same settings (as drift
// compares). Reads the repository with git; false with the reason when it cannot.
struct HistoryGateway {
    QString file;
    QByteArray intended;
};
bool readComplianceHistory(const QString& repository, const QList<HistoryGateway>& gateways,
                           const SealingKeys& keys, const QDate& today, int days,
                           QList<ComplianceDay>* history, QString* error);

// The script a configuration file stands for, as drift compares it: read into the settings
// (scratch) and written again. Sealed values the identity opens are compared by their
// secrets, others by their sealed text (a secret that did not change keeps its sealed
// value). Empty when the contents are no script the settings take.
QList<QByteArray> comparableScript(const QByteArray& contents, const SealingKeys& keys,
                                   SettingsPages& scratch);

// The history as an inline SVG bar chart (no script, nothing fetched) and as JSON.
QByteArray complianceChartSvg(const QList<ComplianceDay>& history, int gateways);
QJsonArray complianceJson(const QList<ComplianceDay>& history);
