// The drift page of a large fleet, as a drift run ends it: the gateways' results grouped,
// the backup history read for 90 days, the page written. Prints what it took as JSON.
//
//     drift_page_probe HISTORY INTENDED OUT_DIR GATEWAYS
//
// HISTORY is a get --out --git repository with gwN.cfg files, INTENDED the intended files
// gwN.cfg; the results are made here: every tenth gateway drifted in one of five shared
// ways, every 97th in a way of its own.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

#include "cli/drift_fleet.h"
#include "cli/drift_groups.h"
#include "cli/drift_report.h"
#include "cli/options.h"
#include "runtime/output_file.h"

namespace {

Result driftResult(int i) {
    Result r;
    r.target = QStringLiteral("gw%1").arg(i + 1);
    const bool shared = i % 10 == 0;
    const bool own = i % 97 == 0;
    r.changed = shared || own;
    r.fields.insert(QStringLiteral("compliant"), !r.changed);
    QJsonObject sections;
    for (const char* key : {"wan", "pc", "voip", "voice_ports", "services", "auto_upgrade"}) {
        sections.insert(QLatin1String(key),
                        QJsonObject{{QStringLiteral("compliant"), true},
                                    {QStringLiteral("settings"), QJsonArray()}});
    }
    if (!r.changed) {
        r.fields.insert(QStringLiteral("sections"), sections);
        return r;
    }
    const QByteArray port = QByteArray::number(own ? 9000 + i : 8080 + (i / 10) % 5);
    sections.insert(
        QStringLiteral("services"),
        QJsonObject{{QStringLiteral("compliant"), false},
                    {QStringLiteral("settings"), QJsonArray{QStringLiteral("service.http.port")}}});
    r.fields.insert(QStringLiteral("sections"), sections);
    setDriftFix(r, {"service-port httpd " + port}, false, true);
    r.diff = "--- " + r.target.toLatin1() + " (gateway)\n+++ intended/" + r.target.toLatin1() +
             ".cfg\n@@ -26,9 +26,9 @@ Services\n service-port ftpd 21\n-service-port httpd 80\n"
             "+service-port httpd " +
             port +
             "\n service-port snmpd 161\n service-port telnetd 23\n service-port tftpd 69\n"
             " service-port zorv-setup 5140\n !\n no service ftpd\n";
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: drift_page_probe HISTORY INTENDED OUT_DIR GATEWAYS\n");
        return 1;
    }
    const int gateways = args[4].toInt();
    QList<Result> results;
    for (int i = 0; i < gateways; ++i) {
        results << driftResult(i);
    }
    Options o;
    o.command = Command::Drift;
    o.historyDir = args[1];
    o.intendedDir = args[2];
    o.fixDir = QDir(args[3]).filePath(QStringLiteral("fixes"));
    const QString page = QDir(args[3]).filePath(QStringLiteral("drift.html"));

    QElapsedTimer clock;
    clock.start();
    DriftFleet fleet;
    QString error;
    if (!buildDriftFleet(o, results, &fleet, &error)) {
        std::fprintf(stderr, "drift_page_probe: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 fleetNs = clock.nsecsElapsed();
    if (!writeDriftReport(page, results, driftFleetHtml(fleet), &error)) {
        std::fprintf(stderr, "drift_page_probe: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 allNs = clock.nsecsElapsed();
    const ComplianceDay today = fleet.history.value(fleet.history.size() - 1);
    std::printf(
        "{\"gateways\": %d, \"seconds\": %.3f, \"fleet_seconds\": %.3f, \"page_bytes\": %lld, "
        "\"groups\": %lld, \"days\": %lld, \"matched_today\": %d, \"known_today\": %d}\n",
        gateways, allNs / 1e9, fleetNs / 1e9, static_cast<long long>(QFileInfo(page).size()),
        static_cast<long long>(fleet.groups.size()), static_cast<long long>(fleet.history.size()),
        today.matched, today.known);
    return 0;
}
