/*
 * Helpers that commands share for reading a script file into settings and for showing scripts and
 * differences with their secrets masked. readIntoSettings() carries the weight: it opens sealed
 * values, hands the lines to the settings pages and sorts what comes back into notes, which do not
 * stop the command, and refusals, which do. Line numbers in its messages are mapped back to the
 * file the user wrote.
 */
#include "cli/command_support.h"

#include <QDateTime>
#include <QMap>

#include "cli/output_paths.h"
#include "cli/session_log.h"
#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "configuration/setting_names.h"
#include "configuration/unified_diff.h"
#include "gateway/script_reader.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

// Lines of a file quoted in a message: at most this many, each cut and escaped, so that a
// hostile file neither floods the terminal nor writes to it what it would obey.
constexpr int kMostQuotedLines = 10;
constexpr int kLongestQuote = 120;

// The cut comes first, so a line of 130 bytes is quoted as its first 120 and "..."; masking and
// escaping then work on that piece and may change its length.
QString quotedLine(const QByteArray& text) {
    const QByteArray cut = text.size() > kLongestQuote ? text.left(kLongestQuote) + "..." : text;
    return QString::fromLocal8Bit(escapeBytes(maskSecretLine(cut)));
}

// Has the signature of maskSecretLine, so that reportDiff() can choose between the two as the
// function that shows a line.
QByteArray shownAsIs(const QByteArray& line) {
    return line;
}

}  // namespace

// Refusals are known only after the script has been read into pages, and nothing here undoes that
// reading. On false, do not count on pages being as they were.
bool readIntoSettings(SettingsPages& pages, const QString& path, const SealingKeys& keys,
                      SealedValues how, QString* error, QStringList* notes) {
    ScriptFile file;
    if (!readScriptFile(path, &file, error)) {
        return false;
    }
    // Line numbers count from 1 and the list from 0. A line with no entry in the list keeps its
    // own number.
    auto lineOf = [&](int number) { return file.numbers.value(number - 1, number); };
    // Collected before the script is read, while pages still hold the gateway's own values;
    // afterwards they could be the file's.
    QList<std::pair<QByteArray, QByteArray>> secrets;
    for (const auto& [name, value] : currentSettings(pages, true)) {
        if (isSecretSetting(name)) {
            secrets.append({name, value});
        }
    }
    OpenedScript opened =
        openSealedScript(file.script, keys, how == SealedValues::Compare ? &secrets : nullptr);
    QMap<int, SealedReading> sealed;
    QList<QByteArray> lines = opened.script.split('\n');
    for (const SealedLine& s : opened.sealed) {
        sealed.insert(s.number, s.reading);
        const bool unopened =
            s.reading == SealedReading::NoIdentity || s.reading == SealedReading::NotARecipient;
        if (how == SealedValues::AsMasks && unopened) {
            QByteArray& line = lines[s.number - 1];
            const SecretValue value = findSecretValue(line);
            // With a value at 9 that is 4 bytes long, this keeps bytes 0 to 8, puts in the mask
            // and goes on from byte 13. The reading below then meets the line as a masked secret.
            line = line.left(value.from) + kSecretMask + line.mid(value.from + value.size);
        }
        if (how == SealedValues::Compare && (unopened || s.reading == SealedReading::Different)) {
            *notes << QStringLiteral("%1:%2: %3 %4%5")
                          .arg(path)
                          .arg(lineOf(s.number))
                          .arg(QString::fromUtf8(s.setting), sealedReadingText(s.reading),
                               unopened ? QStringLiteral(", and its check cannot tell: the "
                                                         "gateway's own is not compared")
                                        : QString());
        }
    }
    QList<KeptSecret> kept;
    const QList<UnplacedLine> unplaced = readConfigurationScript(pages, lines.join('\n'), &kept);
    for (const KeptSecret& k : kept) {
        // The mask on a sealed line was put there above, not written in the file, so the note
        // would mislead.
        if (sealed.contains(k.number)) {
            continue;
        }
        *notes << QStringLiteral(
                      "%1:%2: <secret> is a mask, not a password: the gateway's %3 "
                      "is kept")
                      .arg(path)
                      .arg(lineOf(k.number))
                      .arg(QString::fromUtf8(k.setting));
    }
    QStringList refused;
    qsizetype unquoted = 0;
    for (const UnplacedLine& u : unplaced) {
        // Of 13 refused lines, 10 are quoted and the rest become "and 3 more lines". Lines past
        // the limit are still counted, so the message tells the whole extent.
        if (refused.size() >= kMostQuotedLines) {
            ++unquoted;
            continue;
        }
        // A sealed line is explained by how its opening went; Damaged stands in when the opener
        // reported nothing for that line.
        const QString why =
            u.sealed ? sealedReadingText(sealed.value(u.number, SealedReading::Damaged))
            : u.maskWithoutValue
                ? QStringLiteral("<secret> is a mask, not a password, and there is none to keep")
                : QStringLiteral("no setting takes");
        refused << QStringLiteral("%1:%2: %3: %4")
                       .arg(path)
                       .arg(lineOf(u.number))
                       .arg(why, quotedLine(u.text));
    }
    if (unquoted > 0) {
        refused << QStringLiteral("%1: and %2 more lines").arg(path).arg(unquoted);
    }
    if (refused.isEmpty()) {
        return true;
    }
    *error = refused.join(QLatin1Char('\n'));
    return false;
}

QString intendedFileOf(const Options& o, const QString& targetName) {
    return o.intendedDir.isEmpty() ? o.file : outputFileOf(o.intendedDir, targetName);
}

QByteArray maskedText(const QList<QByteArray>& lines, bool showSecrets) {
    return joinScriptLines(showSecrets ? lines : maskSecretLines(lines));
}

QByteArray scriptHeaderNow(const SettingsPages& m) {
    return scriptFileHeader(m, QDateTime::currentDateTimeUtc());
}

void reportDiff(const Options& o, const Target& t, const QList<QByteArray>& before,
                const QList<QByteArray>& after, const QByteArray& toName, Result& r) {
    // Compared on the unmasked lines, so a change in a secret alone still counts as a change when
    // the diff is shown masked.
    r.changed = before != after;
    r.diff = unifiedDiff(before, after, shownName(t.name) + " (gateway)", toName,
                         o.showSecrets ? shownAsIs : maskSecretLine);
    r.text = r.diff;
}
