#include <QDir>
#include <QJsonObject>

#include "cli/backup_history.h"
#include "cli/command_support.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/output_paths.h"
#include "configuration/script_file.h"
#include "configuration/setting_names.h"
#include "gateway/script_writer.h"
#include "settings/settings_pages.h"

namespace {

QJsonObject settingsObject(const SettingsPages& m, bool showSecrets) {
    QJsonObject o;
    for (const auto& [name, value] : currentSettings(m, showSecrets)) {
        o.insert(QString::fromUtf8(name), QString::fromLocal8Bit(value));
    }
    return o;
}

}  // namespace

void runGet(const Options& o, const Target& t, GatewayDriver& driver, Result& r) {
    const SettingsPages& m = driver.main();
    const QList<QByteArray> script = configurationScript(m);
    const QByteArray head = scriptHeaderNow(m);
    r.fields.insert(QStringLiteral("model"), QString::fromLocal8Bit(m.L_model.caption()));
    r.fields.insert(QStringLiteral("version"), QString::fromLocal8Bit(m.L_version.caption()));
    // Only the JSON report carries the script and every setting: a fleet's run that
    // reports in text would build them for each target for nothing.
    if (o.json) {
        r.fields.insert(QStringLiteral("script"),
                        QString::fromLocal8Bit(maskedText(script, o.showSecrets)));
        r.fields.insert(QStringLiteral("settings"), settingsObject(m, o.showSecrets));
    }
    const QString path = !o.outFile.isEmpty()  ? o.outFile
                         : !o.outDir.isEmpty() ? outputFileOf(o.outDir, t.name)
                                               : QString();
    if (path.isEmpty()) {
        r.text = head + maskedText(script, o.showSecrets);
        return;
    }
    if (!driver.readComplete()) {
        r.fail(exitcode::Error, QStringLiteral("the read did not complete; nothing written"));
        return;
    }
    if (path == QLatin1String("-")) {
        // The file itself, for a pipe: it restores the gateway, so its secrets are in it.
        r.text = head + joinScriptLines(script);
        return;
    }
    if (!o.outDir.isEmpty() && !QDir().mkpath(o.outDir)) {
        r.fail(exitcode::Error, QStringLiteral("cannot create %1").arg(o.outDir));
        return;
    }
    keepBackup(path, head, script, o.showSecrets, driver.main(), o.keys, r);
}
