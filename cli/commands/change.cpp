/*
 * Turns an apply file or the NAME=VALUE pairs of set into one checked change of a gateway's
 * settings. runChange edits the driver's own settings pages in place, so it copies the old script,
 * settings and header before the edit and compares against those copies afterwards. The order is
 * edit, save checks, report, then saveChange; an early return on a refusal, an empty change or a
 * dry run leaves the gateway untouched. The helpers decide whether a set pair really took effect
 * and whether a refused file would have worked as a fragment.
 */
#include <QJsonArray>

#include "cli/command_support.h"
#include "cli/commands/apply_flow.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/script_merge.h"
#include "cli/setting_sections.h"
#include "configuration/script_file.h"
#include "configuration/setting_names.h"
#include "gateway/save_checks.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "settings/settings_pages.h"

namespace {

// The value `set` reports for a setting now, secrets included.
QByteArray settingValue(const SettingsPages& m, const QByteArray& name) {
    // An unknown name falls through to an empty value, the same answer as a setting that is empty.
    for (const auto& [known, current] : currentSettings(m, true)) {
        if (known == name) {
            return current;
        }
    }
    return {};
}

// The settings of `set`, in their order, each taken as it is given or refused: a value the
// settings do not keep, or one the configuration does not carry as the settings before it
// stand, would otherwise end as "no change" without a word. A secret given as its mask keeps
// the gateway's own, said in notes.
bool applyAssignments(SettingsPages& m, const QList<std::pair<QByteArray, QByteArray>>& assignments,
                      QString* error, QStringList* notes) {
    // The script as it stood after the last accepted pair. It moves forward in the loop, so a pair
    // is judged on its own effect and not on that of the pairs before it.
    QList<QByteArray> script = configurationScript(m);
    QList<QByteArray> keptSecrets;
    for (const auto& [name, value] : assignments) {
        const QByteArray before = settingValue(m, name);
        QString kept;
        if (!applySetting(m, name, value, error, &kept)) {
            return false;
        }
        // The name is remembered because its given value is the mask, which the comparison after
        // the loop would otherwise find unlike the stored secret.
        if (!kept.isEmpty()) {
            *notes << kept;
            keptSecrets << name;
            continue;
        }
        const QList<QByteArray> now = configurationScript(m);
        // Both halves are needed: giving a setting the value it already has leaves the script
        // alone too, and that is no error. Only a value that moved without moving the script is
        // refused.
        if (settingValue(m, name) != before && now == script) {
            *error = QStringLiteral(
                         "%1: the configuration does not carry it as the settings "
                         "stand (give the settings it depends on first)")
                         .arg(QString::fromUtf8(name));
            return false;
        }
        script = now;
    }
    // A second pass, since a later pair can alter what an earlier one set. A name given twice with
    // different values is refused here as well: after 1 and then 2 the setting holds 2, and the
    // first pair no longer matches.
    for (const auto& [name, value] : assignments) {
        if (!keptSecrets.contains(name) && settingValue(m, name) != value) {
            *error = QStringLiteral("%1: not taken as given (another setting decides it)")
                         .arg(QString::fromUtf8(name));
            return false;
        }
    }
    return true;
}

// A file that apply refuses as a whole configuration but takes when laid over the gateway's
// settings is a fragment, meant for --merge: the refusal says so.
QString fragmentHint(const Options& o, const Target& t, const QList<QByteArray>& before) {
    if (o.command != Command::Apply || o.merge) {
        return {};
    }
    // The driver's pages already hold what the refused file left in them, so the trial merge
    // starts from pages rebuilt out of the old script.
    SettingsPages m;
    readConfigurationScript(m, joinScriptLines(before));
    QString error;
    // The hint is given only if the merge would pass the save checks too; otherwise it would send
    // the user to a second refusal.
    if (!mergeFileIntoSettings(m, o.file, o.keys, &error) || findSaveRefusal(m)) {
        return {};
    }
    return QStringLiteral(
               "\n%1 reads as a fragment: zorv-cli apply %2 %1 --merge changes only what it "
               "names")
        .arg(o.file, t.name);
}

}  // namespace

void runChange(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    SettingsPages& m = driver.main();
    // These three must be taken before the edit below: m refers to the driver's pages, and
    // afterwards the gateway's old state can't be read from them.
    const QList<QByteArray> before = configurationScript(m);
    const auto settingsBefore = currentSettings(m, true);
    const QByteArray head = scriptHeaderNow(m);
    startChangeReport(o, r);
    QString error;
    if (o.command == Command::Apply) {
        const bool read = o.merge ? mergeFileIntoSettings(driver.main(), o.file, o.keys, &error)
                                  : readIntoSettings(driver.main(), o.file, o.keys,
                                                     SealedValues::MustOpen, &error, &r.notes);
        if (!read) {
            r.fail(exitcode::Error, error + fragmentHint(o, t, before) + "\nnothing was sent");
            return;
        }
    } else if (!applyAssignments(m, o.assignments, &error, &r.notes)) {
        r.fail(exitcode::Error, error + "; nothing was sent");
        return;
    }
    // The checks look at the settings as a whole, so they can refuse over a setting that the file
    // or the pairs did not name.
    if (const std::optional<SaveRefusal> refusal = findSaveRefusal(m)) {
        r.fail(exitcode::Error, QStringLiteral("the save checks refuse the settings: %1; "
                                               "nothing was sent%2")
                                    .arg(saveRefusalMessage(*refusal), fragmentHint(o, t, before)));
        return;
    }
    const QList<QByteArray> after = configurationScript(m);
    r.fields.insert(QStringLiteral("before"),
                    QString::fromLocal8Bit(maskedText(before, o.showSecrets)));
    r.fields.insert(QStringLiteral("after"),
                    QString::fromLocal8Bit(maskedText(after, o.showSecrets)));
    reportDiff(o, t, before, after, shownName(t.name) + " (new)", r);
    QStringList names;
    // Compared with the secrets in the clear, so that a changed password counts as a change; only
    // the names go into the report.
    for (const QByteArray& name : differingSettings(currentSettings(m, true), settingsBefore)) {
        names << QString::fromUtf8(name);
    }
    r.fields.insert(QStringLiteral("changed_settings"), QJsonArray::fromStringList(names));
    if (!r.changed) {
        r.notes << QStringLiteral("no change; nothing sent");
        return;
    }
    if (!names.isEmpty()) {
        r.notes << QStringLiteral("changes: %1").arg(names.join(QStringLiteral(", ")));
    }
    // Placed after the checks and the diff, so a dry run reports the same refusals and differences
    // as a real one and leaves out just the save.
    if (o.dryRun) {
        r.notes << QStringLiteral("dry run; nothing sent");
        return;
    }
    saveChange(driver, o, t, before, after, head, r);
}
