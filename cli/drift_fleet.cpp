/*
 * Builds the fleet-wide part of a drift report and renders it as HTML, text and JSON.
 * buildDriftFleet works on the finished results and has to run before the renderers, which only
 * read the DriftFleet it fills. The groups then carry the paths of the fix files written for them,
 * and hasHistory decides whether a renderer mentions compliance over time at all.
 */
#include "cli/drift_fleet.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>

#include "cli/command_support.h"
#include "cli/drift_report.h"
#include "cli/output_paths.h"
#include "configuration/script_file.h"
#include "runtime/regular_file.h"

namespace {

// The cast settles which overload of QByteArray::number is taken, whatever integer type qsizetype
// is on the platform.
QByteArray number(qsizetype n) {
    return QByteArray::number(static_cast<qlonglong>(n));
}

bool readHistory(const Options& o, const QList<Result>& results, DriftFleet* fleet,
                 QString* error) {
    QList<HistoryGateway> gateways;
    for (const Result& r : results) {
        QByteArray contents;
        QByteArray reason;
        // A target whose intended file cannot be read is left out instead of failing the run. With
        // 10 targets and 2 such files, historyGateways is 8, and the report's totals refer to
        // those 8.
        if (!readRegularFile(intendedFileOf(o, r.target), kScriptFileLimit, &contents, &reason)) {
            continue;
        }
        // The repository knows a backup by its file name, so the directory part of the output path
        // is dropped.
        gateways.append({QFileInfo(outputFileOf(o.historyDir, r.target)).fileName(), contents});
    }
    fleet->historyGateways = static_cast<int>(gateways.size());
    // Set before the history is read: it says that a history was asked for, and only the return
    // value tells whether reading it worked.
    fleet->hasHistory = true;
    return readComplianceHistory(o.historyDir, gateways, o.keys,
                                 QDateTime::currentDateTimeUtc().date(), kHistoryDays,
                                 &fleet->history, error);
}

}  // namespace

// Grouping comes first because writeFixFiles stores each path in its group. If a fix file fails,
// the history is not read; if the history fails, the fix files are already on disk.
bool buildDriftFleet(const Options& o, const QList<Result>& results, DriftFleet* fleet,
                     QString* error) {
    fleet->groups = groupDrifts(results);
    if (!o.fixDir.isEmpty() && !writeFixFiles(o.fixDir, fleet->groups, error)) {
        return false;
    }
    return o.historyDir.isEmpty() || readHistory(o, results, fleet, error);
}

QByteArray driftFleetHtml(const DriftFleet& fleet) {
    QByteArray html;
    if (fleet.hasHistory) {
        // value() gives a default day for an empty history, where last() would have no element to
        // return.
        const ComplianceDay today = fleet.history.value(fleet.history.size() - 1);
        // The three counts add up to historyGateways: of 10 gateways with 8 known and 6 matched, 6
        // matched, 2 drifted and 2 had no backup.
        html += "<h2>Compliance over the last " + number(fleet.history.size()) +
                " days</h2>\n<p class=\"summary\">How many of the " +
                number(fleet.historyGateways) +
                " gateways with an intended file had a backup that matched it at the end of "
                "each day (UTC), from the backup history: on " +
                today.date.toString(Qt::ISODate).toLatin1() + ": " + number(today.matched) +
                " matched, " + number(today.known - today.matched) + " drifted, " +
                number(fleet.historyGateways - today.known) +
                " had no backup.</p>\n<p class=\"legend\"><span><span class=\"swatch\" "
                "style=\"background: #2e9d4b\"></span>matched</span><span><span "
                "class=\"swatch\" style=\"background: #d93b30\"></span>drifted</span><span>"
                "blank: no backup yet</span></p>\n<div class=\"history\">" +
                complianceChartSvg(fleet.history, fleet.historyGateways) + "</div>\n";
    }
    if (fleet.groups.isEmpty()) {
        return html;
    }
    html +=
        "<h2>Drift groups</h2>\n<p class=\"summary\">Gateways whose fixes are identical: one "
        "merge file (<code>apply --merge</code>) fixes a group. A fix never holds a "
        "secret.</p>\n<table>\n<thead><tr><th>Group</th><th>Gateways</th><th>Settings</th>"
        "<th>Fix</th></tr></thead>\n<tbody>\n";
    for (const DriftGroup& g : fleet.groups) {
        html += "<tr><td>" + htmlEscaped(groupTitle(g)) + "</td><td>";
        for (qsizetype i = 0; i < g.gateways.size(); ++i) {
            html += (i ? ", " : "") + htmlEscaped(g.gateways[i]);
        }
        html += "</td><td>";
        for (qsizetype i = 0; i < g.settings.size(); ++i) {
            html += (i ? ", " : "") + QByteArray("<code>") + htmlEscaped(g.settings[i]) + "</code>";
        }
        html += "</td><td><pre>";
        // The lines are bytes in the local encoding, so they are decoded before escaping. Escaping
        // keeps a "<" in a setting from opening a tag in the page.
        for (const QByteArray& line : g.fix) {
            html += htmlEscaped(QString::fromLocal8Bit(line)) + "\n";
        }
        // Shows the file's path once it is written, otherwise the reason why it cannot be. A fix
        // that could be written but was not, as without --fix-dir, gets neither.
        html += "</pre>" +
                (!g.file.isEmpty() ? "<code>" + htmlEscaped(g.file) + "</code>"
                 : !g.writable()
                     ? "<span class=\"drifted\">" + htmlEscaped(g.notWrittenReason()) + "</span>"
                     : QByteArray()) +
                "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

QByteArray driftFleetText(const DriftFleet& fleet) {
    QByteArray text = groupsText(fleet.groups);
    // last() needs at least one day, hence the second test.
    if (fleet.hasHistory && !fleet.history.isEmpty()) {
        const ComplianceDay& today = fleet.history.last();
        const ComplianceDay* lowest = &today;
        for (const ComplianceDay& d : fleet.history) {
            // The strict comparison settles ties. Counts of 5, 3, 3, 4 name the earlier day with
            // 3, but when the last day itself has the fewest, it stays the one named.
            if (d.matched < lowest->matched) {
                lowest = &d;
            }
        }
        text +=
            "compliance over " + number(fleet.history.size()) + " days: " + number(today.matched) +
            " of " + number(fleet.historyGateways) + " gateways matched their intended file on " +
            today.date.toString(Qt::ISODate).toLatin1() + ", fewest " + number(lowest->matched) +
            " on " + lowest->date.toString(Qt::ISODate).toLatin1() + "\n";
    }
    return text;
}

QJsonObject driftFleetJson(const DriftFleet& fleet) {
    QJsonObject o{{QStringLiteral("groups"), groupsJson(fleet.groups)}};
    // Without a history both keys are absent, so a reader can tell "not asked for" from a count of
    // zero.
    if (fleet.hasHistory) {
        o.insert(QStringLiteral("history_gateways"), fleet.historyGateways);
        o.insert(QStringLiteral("compliance_history"), complianceJson(fleet.history));
    }
    return o;
}
