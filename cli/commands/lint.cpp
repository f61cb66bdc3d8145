#include <QElapsedTimer>

#include "cli/command_support.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "gateway/save_checks.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

Result runLint(const Options& o) {
    QElapsedTimer clock;
    clock.start();
    Result r;
    r.target = o.file;
    SettingsPages m;
    QString error;
    QStringList problems;
    ScriptFile file;
    if (!readScriptFile(o.file, &file, &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    // Offline there is no gateway password to keep; a mask stands for the one it will have.
    for (Edit* secret : {&m.ED_PPPoE_Password, &m.ED_GK_password, &m.ED_SIP_password,
                         &m.ED_auto_upgrade_password}) {
        secret->setText(kSecretMask);
    }
    // Which lines are sealed, and whether the identity opens them: a file it cannot open
    // does not restore the gateway with that identity.
    for (const SealedLine& s : openSealedScript(file.script, o.keys).sealed) {
        const QString line = QStringLiteral("%1:%2: %3 %4")
                                 .arg(o.file)
                                 .arg(file.numbers.value(s.number - 1, s.number))
                                 .arg(QString::fromUtf8(s.setting), sealedReadingText(s.reading));
        if (s.reading == SealedReading::NotARecipient) {
            problems << line;
        } else if (s.reading != SealedReading::Damaged) {
            r.notes << line;
        }
    }
    if (!readIntoSettings(m, o.file, o.keys, SealedValues::AsMasks, &error, &r.notes)) {
        problems << error;
    }
    if (const std::optional<SaveRefusal> refusal = findSaveRefusal(m)) {
        problems << QStringLiteral("%1: the save checks refuse it: %2")
                        .arg(o.file, saveRefusalMessage(*refusal));
    }
    if (!problems.isEmpty()) {
        r.fail(exitcode::Error, problems.join(QLatin1Char('\n')));
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
}
