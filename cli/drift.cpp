/*
 * Judges whether a gateway still has its intended configuration, as a whole and section by
 * section. The gateway's state and the intended file pass one after the other through the same
 * SettingsPages object, and a script and a list of settings are taken from it each time. The
 * scripts decide whether there is drift; the settings only name what differs and, by their
 * prefixes, the section it belongs to. The result gets the verdict as JSON fields, a diff and
 * text.
 */
#include "cli/drift.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "configuration/setting_names.h"
#include "configuration/unified_diff.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"

namespace {

// Stands in the list of differing names for a drift that shows in no setting's value. It starts
// with none of the prefixes below, so sectionOfSetting tests for it separately.
const QByteArray kVoicePortOrder = "voice port order";

// The section of the settings whose names start so.
const std::pair<const char*, const char*> kPrefixes[] = {
    {"wan.", "wan"},
    {"pppoe.", "wan"},
    {"pc.", "pc"},
    {"voip.", "voip"},
    {"h323.", "voip"},
    {"sip.", "voip"},
    {"mgcp.", "voip"},
    {"phone.", "voice_ports"},
    {"service.", "services"},
    {"upgrade.", "auto_upgrade"},
};

}  // namespace

// The report follows this order. The keys must be spelled as in kPrefixes, or a drifted setting
// would be counted in no section.
const QList<DriftSection>& driftSections() {
    static const QList<DriftSection> sections = {
        {"wan", "WAN"},           {"pc", "PC"},
        {"voip", "VoIP"},         {"voice_ports", "Voice ports and phone numbers"},
        {"services", "Services"}, {"auto_upgrade", "Auto upgrade"},
    };
    return sections;
}

// The first matching prefix wins: a name starting with "sip." gives "voip". A name that no prefix
// fits gives an empty key, which belongs to no section.
QByteArray sectionOfSetting(const QByteArray& name) {
    if (name == kVoicePortOrder) {
        return "voice_ports";
    }
    for (const auto& [prefix, section] : kPrefixes) {
        if (name.startsWith(prefix)) {
            return section;
        }
    }
    return {};
}

// From a=1, b=2 to b=3, c=4 this gives a, b, c: a is missing from the second list, b has another
// value, and c is found only by the second loop.
QList<QByteArray> differingSettings(const QList<std::pair<QByteArray, QByteArray>>& from,
                                    const QList<std::pair<QByteArray, QByteArray>>& to) {
    QList<QByteArray> names;
    QSet<QByteArray> seen;
    for (const auto& setting : from) {
        const QByteArray& name = setting.first;
        seen.insert(name);
        auto other =
            std::find_if(to.begin(), to.end(), [&](const auto& s) { return s.first == name; });
        if (other == to.end() || other->second != setting.second) {
            names << name;
        }
    }
    for (const auto& [name, value] : to) {
        if (!seen.contains(name)) {
            names << name;
        }
    }
    return names;
}

QString intendedFileOf(const Options& o, const Target& t) {
    return o.intendedDir.isEmpty() ? o.file
                                   : QDir(o.intendedDir).filePath(fileSafeName(t.name) + ".cfg");
}

void runDrift(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    SettingsPages& m = driver.main();
    // Both must be taken before readIntoSettings puts the intended file into the same object;
    // afterwards the gateway's state is gone from m.
    const QList<QByteArray> gatewayScript = configurationScript(m);
    const auto gatewaySettings = currentSettings(m, true);
    const QString path = intendedFileOf(o, t);
    // Recorded before the file is read, so a failed result still names it.
    r.fields.insert(QStringLiteral("intended"), path);
    QString error;
    if (!readIntoSettings(m, path, &error, &r.notes)) {
        r.fail(exitcode::Error, error);
        return;
    }
    // The intended file is also written out again from the settings, so both sides come from the
    // same writer and a mere difference in the file's layout is no drift.
    const QList<QByteArray> intendedScript = configurationScript(m);
    r.changed = gatewayScript != intendedScript;
    QList<QByteArray> names;
    if (r.changed) {
        names = differingSettings(gatewaySettings, currentSettings(m, true));
        // The script follows the settings, save for the order of the voice ports' rows.
        if (names.isEmpty()) {
            names << kVoicePortOrder;
        }
    }
    QJsonObject sections;
    QByteArray text = t.name.toLocal8Bit() + ": ";
    QByteArray lines;
    int compliant = 0;
    for (const DriftSection& s : driftSections()) {
        QStringList in;
        for (const QByteArray& name : names) {
            if (sectionOfSetting(name) == s.key) {
                in << QString::fromUtf8(name);
            }
        }
        compliant += in.isEmpty() ? 1 : 0;
        sections.insert(QLatin1String(s.key),
                        QJsonObject{{QStringLiteral("compliant"), in.isEmpty()},
                                    {QStringLiteral("settings"), QJsonArray::fromStringList(in)}});
        // The width of 30 fits the longest title, which has 29 characters.
        lines += "  " + QByteArray(s.title).leftJustified(30) + " " +
                 (in.isEmpty() ? QByteArray("compliant")
                               : "drifted: " + in.join(QStringLiteral(", ")).toUtf8()) +
                 "\n";
    }
    r.fields.insert(QStringLiteral("compliant"), !r.changed);
    r.fields.insert(QStringLiteral("sections"), sections);
    // The patch leads from the gateway to the file. A null mask leaves secrets readable, which
    // happens only when the options ask for it.
    r.diff = unifiedDiff(gatewayScript, intendedScript, t.name.toLocal8Bit() + " (gateway)",
                         path.toLocal8Bit(), o.showSecrets ? nullptr : maskSecretLine);
    // With drift in the WAN section alone this reads "drifted, 5 of 6 sections comply".
    text += (r.changed ? "drifted, " : "compliant, ") + QByteArray::number(compliant) + " of " +
            QByteArray::number(driftSections().size()) + " sections comply\n";
    // A fleet mostly complies: such a gateway takes one line.
    r.text = r.changed ? text + lines + r.diff : text;
}
