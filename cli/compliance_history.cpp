/*
 * Builds a daily record of how many gateways matched their intended file, out of the git history
 * of their backups, and renders it as an SVG chart or JSON. readComplianceHistory runs git for the
 * log and the file contents, parseFileChanges turns the log into changes per file, and
 * comparableScript brings differing files to a common form. The resulting timelines, oldest
 * version first, go to dailyCompliance, which counts them by day. Both renderers take that list of
 * days as it is.
 */
#include "cli/compliance_history.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "cli/backup_history.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

// The first second after the day in UTC, so callers must compare with less-than. The first day of
// the epoch gives 86400.
qint64 endOfDay(const QDate& date) {
    return QDateTime(date.addDays(1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

// A sealed value that did not open, as a value the settings hold and compare by its text:
// a control byte first, which no typed value has and the save checks refuse.
const QByteArray kUnopened = "\x03";

QByteArray number(qint64 n) {
    return QByteArray::number(n);
}

// One decimal with a point whatever the locale, as SVG coordinates need.
QByteArray fixed(double value) {
    return QByteArray::number(value, 'f', 1);
}

}  // namespace

// Days run oldest first and end with last: three days up to the 10th are the 8th, 9th and 10th.
// Each gateway's versions must be sorted by time, because the cursor moves only forward.
QList<ComplianceDay> dailyCompliance(const QList<QList<BackupVersion>>& gateways, const QDate& last,
                                     int days) {
    QList<ComplianceDay> history;
    for (int i = days - 1; i >= 0; --i) {
        history.append({last.addDays(-i), 0, 0});
    }
    for (const QList<BackupVersion>& versions : gateways) {
        // Both live outside the day loop, so a version stands until the next one: a backup of the
        // 8th still counts on the 9th if none was made that day.
        qsizetype next = 0;
        const BackupVersion* current = nullptr;
        for (ComplianceDay& day : history) {
            const qint64 end = endOfDay(day.date);
            // Of several versions in one day the last one wins. Versions older than the first day
            // are passed over here too, leaving the newest of them as the starting state.
            while (next < versions.size() && versions[next].time < end) {
                current = &versions[next++];
            }
            // Before a gateway's first backup, and after its file was deleted, the day counts it
            // as neither known nor matched.
            if (current && current->known) {
                ++day.known;
                day.matched += current->matched ? 1 : 0;
            }
        }
    }
    return history;
}

// Walks the NUL-separated output of git log. A field starting with byte 1 carries the commit time
// for the changes that follow it; a field starting with a colon describes a change, and the next
// field is its path.
QMap<QString, QList<FileChange>> parseFileChanges(const QByteArray& log) {
    QMap<QString, QList<FileChange>> files;
    qint64 time = 0;
    const QList<QByteArray> fields = log.split('\0');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // A newline can stand before a field, and would hide the first character that tells its
        // kind.
        const QByteArray field = fields[i].startsWith('\n') ? fields[i].mid(1) : fields[i];
        if (field.startsWith('\x01')) {
            time = field.mid(1).toLongLong();
            continue;
        }
        if (!field.startsWith(':') || i + 1 >= fields.size()) {
            continue;
        }
        // ":100644 100644 OLD NEW STATUS", then the path.
        const QList<QByteArray> parts = field.split(' ');
        // The path is consumed here, before the length test, so that a path starting with a colon
        // is not read as another change.
        const QString path = QString::fromUtf8(fields[++i]);
        if (parts.size() < 5) {
            continue;
        }
        const bool deleted = parts[4].startsWith('D');
        // An empty blob marks a deletion; readComplianceHistory turns it into a version that is
        // not known.
        files[path].append({time, deleted ? QByteArray() : parts[3]});
    }
    for (QList<FileChange>& changes : files) {
        // git log lists the newest first; a stable sort keeps one second's commits in order.
        std::reverse(changes.begin(), changes.end());
        // With times 5, 5, 3 in the log, reversing gives 3, 5, 5 and the sort leaves the two
        // commits of second 5 oldest first. The sort is still needed, as commit times need not
        // follow the order of the log.
        std::stable_sort(changes.begin(), changes.end(),
                         [](const FileChange& a, const FileChange& b) { return a.time < b.time; });
    }
    return files;
}

// Reads a file into settings and writes them out again, so that two texts for the same settings
// compare equal. The result is empty if a line is refused. The pages in m are changed by the read.
QList<QByteArray> comparableScript(const QByteArray& contents, const SealingKeys& keys,
                                   SettingsPages& m) {
    const QByteArray script = scriptLinesOf(contents).join('\n');
    const OpenedScript opened = openSealedScript(script, keys);
    QList<QByteArray> lines = opened.script.split('\n');
    for (const SealedLine& sealed : opened.sealed) {
        QByteArray& line = lines[sealed.number - 1];
        if (sealed.reading != SealedReading::Opened) {
            const SecretValue value = findSecretValue(line);
            // The mark goes in front of the sealed text and does not replace it, so two unopened
            // secrets compare equal only if their sealed texts are the same.
            line.insert(value.from, kUnopened);
        }
    }
    if (!readConfigurationScript(m, lines.join('\n')).isEmpty()) {
        return {};
    }
    return configurationScript(m);
}

bool readComplianceHistory(const QString& repository, const QList<HistoryGateway>& gateways,
                           const SealingKeys& keys, const QDate& today, int days,
                           QList<ComplianceDay>* history, QString* error) {
    QByteArray out;
    if (!runGit(repository, {"rev-parse", "--git-dir"}, {}, &out, error)) {
        *error = QStringLiteral("--history %1: not the git repository of get --out DIR --git")
                     .arg(repository);
        return false;
    }
    QByteArray log;
    // A repository without a commit yet has no history: every day without a backup.
    if (runGit(repository, {"rev-parse", "-q", "--verify", "HEAD"}, {}, &out, error) &&
        !runGit(repository,
                {"log", "--format=%x01%ct", "--raw", "--no-abbrev", "--no-renames", "-z"}, {}, &log,
                error)) {
        return false;
    }
    const QMap<QString, QList<FileChange>> changes = parseFileChanges(log);
    // Each version of a file is read and compared once, however long it stood.
    QByteArray wanted;
    QList<QByteArray> blobs;
    QSet<QByteArray> seen;
    for (const HistoryGateway& g : gateways) {
        for (const FileChange& c : changes.value(g.file)) {
            // One blob can recur, when a file returns to earlier contents or two gateways have
            // identical backups; it is requested once. The list blobs keeps the order of the
            // requests, which the set does not.
            if (!c.blob.isEmpty() && !seen.contains(c.blob)) {
                seen.insert(c.blob);
                blobs << c.blob;
                wanted += c.blob + '\n';
            }
        }
    }
    QHash<QByteArray, QByteArray> contents;
    if (!blobs.isEmpty()) {
        QByteArray read;
        if (!runGit(repository, {"cat-file", "--batch"}, wanted, &read, error)) {
            return false;
        }
        // "ID blob SIZE\n", the contents, "\n" for each.
        qsizetype at = 0;
        // git answers in the order asked, so the replies are matched to blobs by position.
        for (const QByteArray& blob : blobs) {
            const qsizetype end = read.indexOf('\n', at);
            if (end < 0) {
                break;
            }
            const QList<QByteArray> head = read.mid(at, end - at).split(' ');
            const qsizetype size = head.value(2).toLongLong();
            // An object git lacks is answered without the word blob. Such a reply, or one cut
            // short, ends the reading, since the place of the next reply is then unknown.
            if (head.value(1) != "blob" || end + 1 + size > read.size()) {
                break;
            }
            contents.insert(blob, read.mid(end + 1, size));
            // Skips the header's newline, the contents and the newline after them. With the
            // header's newline at 48 and a size of 12, the contents are bytes 49 to 60 and the
            // next reply starts at 62.
            at = end + 1 + size + 1;
        }
    }
    // Most versions are their intended file line for line; only the others are read into
    // the settings, and the intended file once for all of them.
    SettingsPages scratch;
    QList<QList<BackupVersion>> timelines;
    for (const HistoryGateway& g : gateways) {
        const QList<QByteArray> intendedLines = scriptLinesOf(g.intended);
        QList<QByteArray> intendedScript;
        bool intendedRead = false;
        // Kept per gateway and not for the whole run, because the same blob may match one
        // gateway's intended file and not another's.
        QHash<QByteArray, bool> matched;
        QList<BackupVersion> versions;
        for (const FileChange& c : changes.value(g.file)) {
            if (c.blob.isEmpty()) {
                versions.append({c.time, false, false});
                continue;
            }
            if (!matched.contains(c.blob)) {
                const QByteArray& version = contents.value(c.blob);
                bool same = scriptLinesOf(version) == intendedLines;
                if (!same) {
                    // A flag of its own, as an intended file that can't be read also gives an
                    // empty script and would be read again for each version.
                    if (!intendedRead) {
                        intendedScript = comparableScript(g.intended, keys, scratch);
                        intendedRead = true;
                    }
                    const QList<QByteArray> script = comparableScript(version, keys, scratch);
                    // The emptiness test keeps two unreadable files from passing as a match.
                    same = !script.isEmpty() && script == intendedScript;
                }
                matched.insert(c.blob, same);
            }
            versions.append({c.time, true, matched.value(c.blob)});
        }
        // A gateway with no changes in the log adds an empty timeline and so counts as without a
        // backup on every day.
        timelines << versions;
    }
    *history = dailyCompliance(timelines, today, days);
    return true;
}

QByteArray complianceChartSvg(const QList<ComplianceDay>& history, int gateways) {
    const int barWidth = 8;
    const int gap = 2;
    const int left = 44;
    const int top = 12;
    const int height = 160;
    // Each day takes 10 units, bar and gap: 30 days make 44 + 300 + 8 = 352.
    const int width = left + static_cast<int>(history.size()) * (barWidth + gap) + 8;
    // At least 1, so that the heights below don't divide by zero when there are no gateways.
    const int total = std::max(gateways, 1);
    QByteArray svg = "<svg width=\"" + number(width) + "\" height=\"" + number(top + height + 34) +
                     "\" viewBox=\"0 0 " + number(width) + " " + number(top + height + 34) +
                     "\" role=\"img\"><title>Gateways that matched their intended file, per "
                     "day</title>";
    for (const int percent : {0, 50, 100}) {
        // SVG's y grows downward: 0% lies at 172, 50% at 92 and 100% at 12.
        const double y = top + height - height * percent / 100.0;
        svg += "<line x1=\"" + number(left - 4) + "\" y1=\"" + fixed(y) + "\" x2=\"" +
               number(width - 8) + "\" y2=\"" + fixed(y) +
               "\" stroke=\"#e3e6eb\" stroke-width=\"1\"/><text x=\"" + number(left - 8) +
               "\" y=\"" + fixed(y + 4) + "\" text-anchor=\"end\" font-size=\"11\" " +
               "fill=\"#4a5263\">" + number(percent) + "%</text>";
    }
    for (qsizetype i = 0; i < history.size(); ++i) {
        const ComplianceDay& d = history[i];
        const double x = left + static_cast<double>(i) * (barWidth + gap);
        // Both heights are shares of all gateways. With 10 gateways, 8 known and 6 matched they
        // are 128 and 96: the red part runs from 44 to 76 and the green from 76 to 172. The space
        // above stands for gateways without a backup.
        const double knownHeight = height * static_cast<double>(d.known) / total;
        const double matchedHeight = height * static_cast<double>(d.matched) / total;
        const QByteArray title = "<title>" + d.date.toString(Qt::ISODate).toLatin1() + ": " +
                                 number(d.matched) + " of " + number(gateways) + " matched, " +
                                 number(d.known - d.matched) + " drifted, " +
                                 number(gateways - d.known) + " without a backup</title>";
        // As the first child of the group, the title is what browsers show as the tooltip of the
        // day's bars.
        svg += "<g>" + title;
        if (d.known > d.matched) {
            svg += "<rect x=\"" + fixed(x) + "\" y=\"" + fixed(top + height - knownHeight) +
                   "\" width=\"" + number(barWidth) + "\" height=\"" +
                   fixed(knownHeight - matchedHeight) + "\" fill=\"#d93b30\"/>";
        }
        if (d.matched > 0) {
            svg += "<rect x=\"" + fixed(x) + "\" y=\"" + fixed(top + height - matchedHeight) +
                   "\" width=\"" + number(barWidth) + "\" height=\"" + fixed(matchedHeight) +
                   "\" fill=\"#2e9d4b\"/>";
        }
        svg += "</g>";
        // First, middle and last day get a label: 0, 15 and 29 of 30. The single condition labels
        // a day once even where these coincide, as with a one-day history.
        if (i == 0 || i == history.size() - 1 || i == history.size() / 2) {
            svg += "<text x=\"" + fixed(x + barWidth / 2.0) + "\" y=\"" +
                   number(top + height + 18) + "\" text-anchor=\"middle\" font-size=\"11\" " +
                   "fill=\"#4a5263\">" + d.date.toString(QStringLiteral("MMM d")).toLatin1() +
                   "</text>";
        }
    }
    return svg + "</svg>";
}

QJsonArray complianceJson(const QList<ComplianceDay>& history) {
    QJsonArray days;
    for (const ComplianceDay& d : history) {
        days.append(QJsonObject{{QStringLiteral("date"), d.date.toString(Qt::ISODate)},
                                {QStringLiteral("matched"), d.matched},
                                {QStringLiteral("known"), d.known}});
    }
    return days;
}
