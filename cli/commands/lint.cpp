#include <QElapsedTimer>

#include "cli/command_support.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "cli/gateway_driver.h"
#include "cli/script_merge.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "configuration/setting_names.h"
#include "gateway/save_checks.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

// The settings a file is read into offline. Without a gateway there is no password to keep:
// a mask stands for the one it will have. A fragment (lint --merge) is laid over the
// settings of a gateway that lint knows nothing of, made to pass the save checks with a DHCP
// WAN, so that what the checks then refuse is the fragment's doing.
void prepareOffline(SettingsPages& m, bool fragment) {
    for (Edit* secret : {&m.ED_PPPoE_Password, &m.ED_GK_password, &m.ED_SIP_password,
                         &m.ED_auto_upgrade_password}) {
        secret->setText(kSecretMask);
    }
    if (fragment) {
        QString ignored;
        applySetting(m, "wan.type", "dhcp", &ignored, nullptr);
    }
}

// The problems of FILE read whole, or as a fragment: lines no setting takes, then what the
// save checks refuse.
QStringList problemsOf(const QString& path, bool fragment, const SealingKeys& keys,
                       QStringList* notes) {
    SettingsPages m;
    prepareOffline(m, fragment);
    QStringList problems;
    QString error;
    const bool read = fragment
                          ? mergeFileIntoSettings(m, path, keys, &error)
                          : readIntoSettings(m, path, keys, SealedValues::AsMasks, &error, notes);
    if (!read) {
        problems << error;
    }
    if (const std::optional<SaveRefusal> refusal = findSaveRefusal(m)) {
        problems << QStringLiteral("%1: the save checks refuse it: %2")
                        .arg(path, saveRefusalMessage(*refusal));
    }
    return problems;
}

}  // namespace

Result runLint(const Options& o) {
    QElapsedTimer clock;
    clock.start();
    Result r;
    r.target = o.file;
    QString error;
    ScriptFile file;
    if (!readScriptFile(o.file, &file, &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    // Which lines are sealed, and whether the identity opens them: a file it cannot open
    // does not restore the gateway with that identity.
    QStringList problems;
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
    problems << problemsOf(o.file, o.merge, o.keys, &r.notes);
    if (problems.isEmpty()) {
        r.notes << (o.merge ? QStringLiteral("%1: clean: apply --merge takes every line and the "
                                             "save checks pass")
                            : QStringLiteral("%1: clean: every line is taken and the save checks "
                                             "pass"))
                       .arg(o.file);
    } else {
        QStringList fragmentNotes;
        if (!o.merge && problemsOf(o.file, true, o.keys, &fragmentNotes).isEmpty()) {
            problems << QStringLiteral(
                            "%1 reads as a fragment: lint --merge and apply --merge take it, and "
                            "change only what it names")
                            .arg(o.file);
        }
        r.fail(exitcode::Error, problems.join(QLatin1Char('\n')));
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
}
