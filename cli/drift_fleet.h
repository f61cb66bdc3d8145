#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "cli/compliance_history.h"
#include "cli/drift_groups.h"
#include "cli/options.h"
#include "cli/result.h"

// What drift says of a whole fleet once every gateway is read: the groups of gateways whose
// drift is the same, each with its fix file (--fix-dir), and compliance over the last 90
// days (--history).
struct DriftFleet {
    QList<DriftGroup> groups;
    bool hasHistory = false;
    QList<ComplianceDay> history;
    int historyGateways = 0;  // the gateways with an intended file, whom the history counts
};

constexpr int kHistoryDays = 90;

// Groups the results, writes the fix files and reads the history; false with the reason
// when a fix file cannot be written or the history cannot be read.
bool buildDriftFleet(const Options& options, const QList<Result>& results, DriftFleet* fleet,
                     QString* error);

// The fleet's part of the HTML page (self-contained: inline SVG, nothing fetched), of the
// text output and of the JSON output.
QByteArray driftFleetHtml(const DriftFleet& fleet);
QByteArray driftFleetText(const DriftFleet& fleet);
QJsonObject driftFleetJson(const DriftFleet& fleet);
