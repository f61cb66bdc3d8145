/*
 * Loads the identity that opens sealed values, then tries every sealed input of the run.
 * loadIdentity has to come first, because openSealedInputs opens with the keys it leaves in the
 * options. Assignments are replaced by what they open to, while the script of an apply is only
 * tried out. Refusals are gathered instead of stopping at the first, so one run names them all.
 */
#include "cli/sealed_inputs.h"

#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "gateway/secret_mask.h"

bool loadIdentity(Options& o, QString* warning, QString* error) {
    // Naming no identity is no failure; its lack is reported only once a sealed value turns up.
    if (o.identityFile.isEmpty()) {
        return true;
    }
    Identity identity;
    if (!readIdentityFile(o.identityFile, &identity, error, warning)) {
        return false;
    }
    o.keys = SealingKeys(identity);
    return true;
}

bool openSealedInputs(Options& o, QString* error) {
    QStringList refused;
    // Bound by reference, so the opened value lands in the options themselves.
    for (auto& [name, value] : o.assignments) {
        if (!isSealedValue(value.trimmed())) {
            continue;
        }
        QByteArray opened;
        const OpenOutcome outcome = o.keys.identity().isNull()
                                        ? OpenOutcome::NotARecipient
                                        : openSealed(value.trimmed(), o.keys.identity(), &opened);
        if (outcome == OpenOutcome::Opened) {
            value = opened;
            continue;
        }
        refused << QStringLiteral("%1: %2").arg(
            QString::fromUtf8(name),
            sealedReadingText(o.keys.identity().isNull()        ? SealedReading::NoIdentity
                              : outcome == OpenOutcome::Damaged ? SealedReading::Damaged
                                                                : SealedReading::NotARecipient));
    }
    ScriptFile file;
    QString unreadable;
    if (o.command == Command::Apply && readScriptFile(o.file, &file, &unreadable)) {
        for (const SealedLine& s : openSealedScript(file.script, o.keys).sealed) {
            if (s.reading != SealedReading::Opened) {
                refused << QStringLiteral("%1:%2: %3 %4")
                               .arg(o.file)
                               .arg(file.numbers.value(s.number - 1, s.number))
                               .arg(QString::fromUtf8(s.setting), sealedReadingText(s.reading));
            }
        }
    }
    if (refused.isEmpty()) {
        return true;
    }
    *error = refused.join(QLatin1Char('\n')) +
             QStringLiteral("\na sealed value is never sent as a password; nothing was sent");
    return false;
}
