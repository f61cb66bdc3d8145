/*
 * Builds the whole page in memory as one byte string and hands it to the file writer.
 * driftReportHtml sorts a copy of the results, counts their verdicts, then appends the charts, the
 * fleet sections, the table and the patches in that order. The numeric values of Verdict index the
 * counts, colours and legend, and a gateway's position in the sorted copy ties its table row to
 * its patch. Texts taken from the results go through escaped() on their way into the markup; patch
 * lines are masked before that.
 */
#include "cli/drift_report.h"
#include "runtime/output_file.h"

#include <QSet>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "cli/setting_sections.h"
#include "gateway/secret_mask.h"

namespace {

// Works on the UTF-8 bytes: the five characters are ASCII and cannot occur inside a multi-byte
// sequence, so other bytes pass unchanged. It is a single pass, so the & of an entity just written
// is not escaped again: a<b becomes a&lt;b. Both quote marks are replaced, which lets the result
// stand in an attribute value too.
QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The cast settles which overload of QByteArray::number is called, whatever integer type qsizetype
// is on the platform.
QByteArray number(qsizetype n) {
    return QByteArray::number(static_cast<qlonglong>(n));
}

// The order matters: the values 0, 1 and 2 index the count arrays, kColours and the legend.
// Reordering them would still compile, but would swap colours and counts.
enum class Verdict { Compliant, Drifted, NotRead };

// ok is looked at first, so a failed result counts as not read even if changed is set.
Verdict verdictOf(const Result& r) {
    return !r.ok ? Verdict::NotRead : r.changed ? Verdict::Drifted : Verdict::Compliant;
}

// The section's verdict of one gateway: compliant, drifted, or unknown when it was not read.
Verdict sectionVerdict(const Result& r, const char* key) {
    // Without this test a gateway that was not read would count as compliant, since its missing
    // section falls to the default below.
    if (!r.ok) {
        return Verdict::NotRead;
    }
    // A missing "sections" or key turns into an empty object instead of an error. With the default
    // of true below, a section counts as drifted just when its "compliant" field holds false.
    const QJsonObject section =
        r.fields.value(QStringLiteral("sections")).toObject().value(QLatin1String(key)).toObject();
    return section.value(QStringLiteral("compliant")).toBool(true) ? Verdict::Compliant
                                                                   : Verdict::Drifted;
}

// The index is the position in the sorted list. The table's link and the patch's id must both take
// it from that list, or a link would lead to another gateway's patch.
QByteArray anchorOf(int index) {
    return "gateway-" + number(index);
}

// The class names are those the markup below writes, so a renamed class has to change in both
// places. patchHtml also relies on .add, .del and .hunk being blocks, as it writes no line break
// after them.
const char* const kStyle = R"(
body { font: 14px/1.45 "Liberation Sans", "DejaVu Sans", Arial, sans-serif; color: #1d2330;
       margin: 24px 32px; background: #fff; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 17px; margin: 28px 0 10px; border-bottom: 1px solid #d5d9e0; padding-bottom: 4px; }
h3 { font-size: 15px; margin: 18px 0 6px; }
.summary { color: #4a5263; margin: 0 0 8px; }
.charts { display: flex; flex-wrap: wrap; gap: 14px; }
figure { margin: 0; width: 136px; text-align: center; border: 1px solid #e3e6eb;
         border-radius: 6px; padding: 10px 6px 8px; }
figcaption { font-size: 13px; margin-top: 4px; }
figcaption .count { color: #4a5263; display: block; font-size: 12px; }
table { border-collapse: collapse; min-width: 60%; }
th, td { text-align: left; padding: 5px 12px 5px 8px; border-bottom: 1px solid #e3e6eb;
         vertical-align: top; }
th { background: #f3f5f8; font-weight: 600; }
.compliant { color: #1f7a35; font-weight: 600; }
.drifted { color: #b3261e; font-weight: 600; }
.notread { color: #6b6f78; font-weight: 600; }
.legend span { display: inline-block; margin-right: 14px; font-size: 13px; }
.swatch { display: inline-block; width: 10px; height: 10px; border-radius: 2px; margin-right: 4px; }
pre { background: #f7f8fa; border: 1px solid #e3e6eb; border-radius: 4px; padding: 8px 10px;
      font: 12.5px/1.4 "Liberation Mono", "DejaVu Sans Mono", monospace; overflow-x: auto; }
pre .add { color: #1f7a35; background: #e9f6ec; display: block; }
pre .del { color: #b3261e; background: #fcebea; display: block; }
pre .hunk { color: #5a4fb0; display: block; }
pre .hunk .section { font-weight: 600; }
code.add { color: #1f7a35; background: #e9f6ec; padding: 0 4px; }
code.del { color: #b3261e; background: #fcebea; padding: 0 4px; }
code { font: 12.5px "Liberation Mono", "DejaVu Sans Mono", monospace; }
)";

// Indexed by Verdict, both for the arcs of a ring and for the legend's swatches.
const char* const kColours[] = {"#2e9d4b", "#d93b30", "#a3a8b3"};

// A ring of the three counts (compliant, drifted, not read) with the compliant count in it.
QByteArray ring(const QString& title, const int counts[3]) {
    // Must equal the r="42" written in the circles below, since the dash lengths are worked out
    // from it.
    const double radius = 42;
    const double circumference = 2 * M_PI * radius;
    const int total = counts[0] + counts[1] + counts[2];
    QByteArray svg =
        "<svg width=\"120\" height=\"120\" viewBox=\"0 0 120 120\" role=\"img\">"
        "<title>" +
        escaped(title) + "</title>";
    svg +=
        "<circle cx=\"60\" cy=\"60\" r=\"42\" fill=\"none\" stroke=\"#eceef2\" "
        "stroke-width=\"16\"/>";
    // Each arc is a full circle drawn with one dash as long as its share and a gap for the rest;
    // the negative offset moves it past the arcs before it. Counts of 3, 1 and 0 give dashes of
    // 197.92 and 65.97 out of 263.89, the second offset by -197.92. A circle's stroke begins at
    // three o'clock, so the rotation by -90 degrees puts the start at the top.
    double start = 0;
    // The test of total keeps the division below from dividing by zero: with no gateways just the
    // grey ring and "0/0" are drawn.
    for (int i = 0; i < 3 && total > 0; ++i) {
        if (counts[i] == 0) {
            continue;
        }
        const double length = circumference * counts[i] / total;
        svg += "<circle cx=\"60\" cy=\"60\" r=\"42\" fill=\"none\" stroke=\"" +
               QByteArray(kColours[i]) + "\" stroke-width=\"16\" stroke-dasharray=\"" +
               QByteArray::number(length, 'f', 2) + " " +
               QByteArray::number(circumference - length, 'f', 2) + "\" stroke-dashoffset=\"" +
               QByteArray::number(-start, 'f', 2) + "\" transform=\"rotate(-90 60 60)\"/>";
        start += length;
    }
    svg +=
        "<text x=\"60\" y=\"58\" text-anchor=\"middle\" font-size=\"20\" font-weight=\"600\" "
        "fill=\"#1d2330\">" +
        number(counts[0]) + "/" + number(total) +
        "</text><text x=\"60\" y=\"76\" text-anchor=\"middle\" font-size=\"11\" "
        "fill=\"#4a5263\">comply</text></svg>";
    return svg;
}

// The page reads from what the gateway holds to what is intended, and it is the gateway
// that drifted: a secret that differs shows as changed on the gateway's side, whichever side
// the run marked.
QByteArray maskedPatchLine(const QByteArray& line) {
    // The leading mark is set aside so that maskSecretLine gets the bare configuration line, and
    // is put back afterwards.
    QByteArray text = line.mid(1);
    // Both masks are brought to the plain one, so that a secret reads alike on the two sides and
    // patchHtml can decide afresh which line shows it as changed.
    text.replace(kChangedSecretMask, kSecretMask);
    return line.left(1) + maskSecretLine(text);
}

// Works in three passes: mask the lines, mark the changed secrets hunk by hunk, then write the
// HTML. An empty diff gives an empty pre element.
QByteArray patchHtml(const QByteArray& diff) {
    QList<QByteArray> lines = diff.split('\n');
    // The split leaves an empty piece after the last line break. A blank context line of a unified
    // diff still has its leading space, so it is kept.
    lines.removeAll(QByteArray());
    // shown[i] is the printable form of lines[i]. The loops below index both lists with one
    // number, so a line must not be added to or dropped from just one of them.
    QList<QByteArray> shown;
    for (const QByteArray& line : lines) {
        const bool plain =
            line.startsWith("@@") || line.startsWith("--- ") || line.startsWith("+++ ");
        shown << (plain ? line : maskedPatchLine(line));
    }
    // Within a hunk, a removed secret line masked alike to an added one changed.
    qsizetype hunk = 0;
    // Runs one step past the last line, because no "@@" follows the last hunk to close it. Lines
    // ahead of the first "@@" are handled as a block of their own.
    for (qsizetype i = 0; i <= shown.size(); ++i) {
        if (i < shown.size() && !shown[i].startsWith("@@")) {
            continue;
        }
        // Holds the added lines of this hunk without their mark. A removed line with the mask
        // whose rest is in the set differs from its partner in the secret alone, so it gets the
        // changed mask; the added line keeps the plain one. The set is new for each hunk, so equal
        // lines in different hunks are not paired.
        QSet<QByteArray> added;
        for (qsizetype j = hunk; j < i; ++j) {
            if (shown[j].startsWith('+') && !lines[j].startsWith("+++ ")) {
                added.insert(shown[j].mid(1));
            }
        }
        for (qsizetype j = hunk; j < i; ++j) {
            if (shown[j].startsWith('-') && !lines[j].startsWith("--- ") &&
                shown[j].contains(kSecretMask) && added.contains(shown[j].mid(1))) {
                shown[j].replace(kSecretMask, kChangedSecretMask);
            }
        }
        // The next block begins after the "@@" line itself.
        hunk = i + 1;
    }
    QByteArray out = "<pre>";
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QByteArray& line = lines[i];
        const bool header = line.startsWith("--- ") || line.startsWith("+++ ");
        if (line.startsWith("@@")) {
            // "@@ -4 +4 @@ VoIP": the ranges, then the section the hunk changes.
            const qsizetype end = line.indexOf("@@", 2);
            // For that example the second "@@" is at 9, so the ranges are the first 11 characters
            // and the section is "VoIP". Without a second "@@" the whole line counts as ranges.
            const QByteArray ranges = end < 0 ? line : line.left(end + 2);
            const QByteArray section = end < 0 ? QByteArray() : line.mid(end + 2).trimmed();
            out += "<span class=\"hunk\">" + escaped(QString::fromUtf8(ranges)) +
                   (section.isEmpty() ? QByteArray()
                                      : " <span class=\"section\">" +
                                            escaped(QString::fromUtf8(section)) + "</span>") +
                   "</span>";
            continue;
        }
        const char* kind = header                 ? nullptr
                           : line.startsWith('+') ? "add"
                           : line.startsWith('-') ? "del"
                                                  : nullptr;
        const QByteArray text = escaped(QString::fromUtf8(shown[i]));
        // The add and del spans are blocks and end their own line; plain lines need the line break
        // inside the pre element.
        out += kind ? "<span class=\"" + QByteArray(kind) + "\">" + text + "</span>" : text + "\n";
    }
    return out + "</pre>";
}

// Where a gateway stands on the page: those that need a look first.
int placeOf(Verdict verdict) {
    // This order is not that of the enum, where Compliant is 0, so sorting by the enum's value
    // would put the compliant gateways first.
    switch (verdict) {
        case Verdict::Drifted:
            return 0;
        case Verdict::NotRead:
            return 1;
        case Verdict::Compliant:
            break;
    }
    return 2;
}

}  // namespace

// The time comes in as an argument and is printed in UTC. The caller's list keeps its order, since
// the sorting is done on a copy.
QByteArray driftReportHtml(const QList<Result>& unsorted, const QDateTime& when,
                           const QByteArray& fleetSections) {
    // Drifted gateways lead, then those not read, then the compliant; each in the run's order.
    QList<Result> results = unsorted;
    // The sort has to be stable: std::sort would not promise to keep the run's order among
    // gateways with the same verdict.
    std::stable_sort(results.begin(), results.end(), [](const Result& a, const Result& b) {
        return placeOf(verdictOf(a)) < placeOf(verdictOf(b));
    });
    int totals[3] = {0, 0, 0};
    for (const Result& r : results) {
        ++totals[static_cast<int>(verdictOf(r))];
    }
    const int sectionCount = static_cast<int>(driftSections().size());
    // The policy must allow inline styles: the style element and the swatches' style attributes
    // depend on it, and a browser would ignore them otherwise.
    QByteArray html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\"/>\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
        "<title>Configuration drift: " +
        number(totals[1]) + " of " + number(results.size()) + " gateways drifted</title>\n<style>" +
        kStyle + "</style>\n</head>\n<body>\n";
    html += "<h1>Configuration drift</h1>\n<p class=\"summary\">" + number(results.size()) +
            " gateways compared with their intended configuration on " +
            escaped(when.toUTC().toString(Qt::ISODate)) + ": <span class=\"compliant\">" +
            number(totals[0]) + " compliant</span>, <span class=\"drifted\">" + number(totals[1]) +
            " drifted</span>, <span class=\"notread\">" + number(totals[2]) +
            " not read</span>.</p>\n";

    html += "<h2>Compliance by section</h2>\n<p class=\"legend\">";
    const char* const legend[] = {"compliant", "drifted", "not read"};
    for (int i = 0; i < 3; ++i) {
        html += "<span><span class=\"swatch\" style=\"background: " + QByteArray(kColours[i]) +
                "\"></span>" + legend[i] + "</span>";
    }
    html += "</p>\n<div class=\"charts\">\n";
    // Each chart counts every gateway once, so its three numbers add up to the number of results.
    // A drifted gateway can be compliant in some charts and drifted in others.
    for (const DriftSection& s : driftSections()) {
        int counts[3] = {0, 0, 0};
        for (const Result& r : results) {
            ++counts[static_cast<int>(sectionVerdict(r, s.key))];
        }
        const QString title = QStringLiteral("%1: %2 compliant, %3 drifted, %4 not read")
                                  .arg(QLatin1String(s.title))
                                  .arg(counts[0])
                                  .arg(counts[1])
                                  .arg(counts[2]);
        html += "<figure>" + ring(title, counts) + "<figcaption>" + escaped(s.title) +
                "<span class=\"count\">" + number(counts[1]) + " drifted, " + number(counts[2]) +
                " not read</span></figcaption></figure>\n";
    }
    // Goes in without escaping, so whoever builds it has to escape the texts in it; htmlEscaped
    // offers the same escaping for that.
    html += "</div>\n" + fleetSections;

    html +=
        "<h2>Fleet</h2>\n<table>\n<thead><tr><th>Gateway</th><th>Verdict</th>"
        "<th>Sections compliant</th><th>Drifted settings</th></tr></thead>\n<tbody>\n";
    for (int i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        const Verdict verdict = verdictOf(r);
        // Stays 0 for a gateway that was not read; its cell then shows a dash, as "0 of N" would
        // read like a finding.
        int compliant = 0;
        for (const DriftSection& s : driftSections()) {
            compliant += sectionVerdict(r, s.key) == Verdict::Compliant ? 1 : 0;
        }
        // A link is written just for drifted gateways, because the others get no patch section to
        // lead to.
        html += "<tr><td>" +
                (verdict == Verdict::Drifted
                     ? "<a href=\"#" + anchorOf(i) + "\">" + escaped(r.target) + "</a>"
                     : escaped(r.target)) +
                "</td>";
        switch (verdict) {
            case Verdict::Compliant:
                html += "<td class=\"compliant\">compliant</td>";
                break;
            case Verdict::Drifted:
                html += "<td class=\"drifted\">drifted</td>";
                break;
            case Verdict::NotRead:
                html += "<td class=\"notread\">not read: " + escaped(r.cause()) + "</td>";
                break;
        }
        html += "<td>" +
                (verdict == Verdict::NotRead ? QByteArray("&#8211;")
                                             : number(compliant) + " of " + number(sectionCount)) +
                "</td><td>";
        const QStringList names = driftedSettings(r);
        for (int n = 0; n < names.size(); ++n) {
            html += (n ? ", " : "") + QByteArray("<code>") + escaped(names[n]) + "</code>";
        }
        html += "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";

    if (totals[1] > 0) {
        html +=
            "<h2>Patches from each drifted gateway to its intended configuration</h2>\n"
            "<p class=\"legend\"><span><code class=\"del\">-</code> what the gateway "
            "holds</span><span><code class=\"add\">+</code> what is intended</span><span><code>"
            "&lt;secret, changed&gt;</code> a secret of the gateway's that differs</span></p>\n";
    }
    // Walks the same sorted list as the table, so i gives the anchor that the table's link names.
    for (int i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        if (verdictOf(r) != Verdict::Drifted) {
            continue;
        }
        html += "<section id=\"" + anchorOf(i) + "\"><h3>" + escaped(r.target) + "</h3>\n" +
                patchHtml(r.diff) + "</section>\n";
    }
    return html + "</body>\n</html>\n";
}

// The page carries the time at which it is written, not that of the comparison. The result and the
// error text are those of writeOutputFile.
bool writeDriftReport(const QString& path, const QList<Result>& results,
                      const QByteArray& fleetSections, QString* error) {
    return writeOutputFile(
        path, driftReportHtml(results, QDateTime::currentDateTimeUtc(), fleetSections), error);
}

// Follows the order of driftSections(), not that of the JSON object. A section that is missing or
// has no "settings" adds nothing, and a name listed under two sections appears twice.
QStringList driftedSettings(const Result& r) {
    QStringList names;
    const QJsonObject sections = r.fields.value(QStringLiteral("sections")).toObject();
    for (const DriftSection& s : driftSections()) {
        for (const QJsonValue& name : sections.value(QLatin1String(s.key))
                                          .toObject()
                                          .value(QStringLiteral("settings"))
                                          .toArray()) {
            names << name.toString();
        }
    }
    return names;
}

// Makes the escaping of this page usable elsewhere, as escaped() itself is local to this file.
QByteArray htmlEscaped(const QString& text) {
    return escaped(text);
}
