#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "cli/result.h"

// The drift of a fleet as one self-contained HTML page: a table of the gateways, a chart of
// each section's compliance (inline SVG) and the patch of each drifted gateway, as the
// results hold it, with every secret masked. Nothing on the page is fetched or run: no script, no
// link, no image but the inline charts, and a content security policy that forbids them.
// fleetSections (what drift says of the whole fleet, already HTML) stand after the charts.
QByteArray driftReportHtml(const QList<Result>& results, const QDateTime& when,
                           const QByteArray& fleetSections = {});

bool writeDriftReport(const QString& path, const QList<Result>& results,
                      const QByteArray& fleetSections, QString* error);

// The settings a drift result names, section by section.
QStringList driftedSettings(const Result& result);

// Text as it stands in the page's HTML.
QByteArray htmlEscaped(const QString& text);
