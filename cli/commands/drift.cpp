
/*
 * Compares a gateway with its intended file and gives a verdict for each section of the settings.
 * The gateway's script and settings are copied first, then the intended file is read into the same
 * pages and both are taken again. The scripts decide whether there is drift, the settings say
 * which sections it falls in, and the result carries fields, a fix, a diff and a text.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "cli/command_support.h"
#include "cli/commands/commands.h"
#include "cli/drift_groups.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/script_merge.h"
#include "cli/setting_sections.h"
#include "configuration/setting_names.h"
#include "configuration/unified_diff.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"

void runDrift(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    SettingsPages& m = driver.main();
    const QList<QByteArray> gatewayScript = configurationScript(m);
    const auto gatewaySettings = currentSettings(m, true);
    const QString path = intendedFileOf(o, t.name);
    r.fields.insert(QStringLiteral("intended"), path);
    QString error;
    if (!readIntoSettings(m, path, o.keys, SealedValues::Compare, &error, &r.notes)) {
        r.fail(exitcode::Error, error);
        return;
    }
    const QList<QByteArray> intendedScript = configurationScript(m);
    // The scripts are compared and not the settings, because a different row order shows only in
    // the script.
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
    QByteArray text = shownName(t.name) + ": ";
    QByteArray lines;
    int compliant = 0;
    // Every section gets an entry, drifted or not. With drift in two sections out of eight, the
    // headline reads "drifted, 6 of 8 sections comply".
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
        lines += "  " + QByteArray(s.title).leftJustified(30) + " " +
                 (in.isEmpty() ? QByteArray("compliant")
                               : "drifted: " + in.join(QStringLiteral(", ")).toUtf8()) +
                 "\n";
    }
    r.fields.insert(QStringLiteral("compliant"), !r.changed);
    if (r.changed) {
        // The fix that groups this gateway with those whose drift is the same.
        const MergeFix fix = mergeFix(gatewayScript, intendedScript);
        // The fix is computed from the unmasked scripts, so whether it touches a secret is handed
        // on beside its lines.
        setDriftFix(r, fix.lines, fix.touchesSecret, fix.complete);
    }
    r.fields.insert(QStringLiteral("sections"), sections);
    // Each hunk names the section it changes, as the verdicts above name them.
    const QList<QByteArray> gatewaySections = scriptLineSections(gatewayScript);
    const QList<QByteArray> intendedSections = scriptLineSections(intendedScript);
    // The callback gets a line index into one of the two scripts, and inGateway says which; the
    // same index can lie in different sections on the two sides. An index past the end gives an
    // empty key, not a failed access.
    r.diff = unifiedDiff(
        gatewayScript, intendedScript, shownName(t.name) + " (gateway)", path.toLocal8Bit(),
        o.showSecrets ? nullptr : maskSecretLine, [&](bool inGateway, int index) {
            return sectionTitle((inGateway ? gatewaySections : intendedSections).value(index));
        });
    text += (r.changed ? "drifted, " : "compliant, ") + QByteArray::number(compliant) + " of " +
            QByteArray::number(driftSections().size()) + " sections comply\n";
    // A fleet mostly complies: such a gateway takes one line.
    r.text = r.changed ? text + lines + r.diff : text;
}
