#include "cli/command_support.h"

#include <QDateTime>

#include "cli/session_log.h"
#include "configuration/script_file.h"
#include "configuration/unified_diff.h"
#include "gateway/script_reader.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

// Lines of a file quoted in a message: at most this many, each cut and escaped, so that a
// hostile file neither floods the terminal nor writes to it what it would obey.
constexpr int kMostQuotedLines = 10;
constexpr int kLongestQuote = 120;

QString quotedLine(const QByteArray& text) {
    const QByteArray cut = text.size() > kLongestQuote ? text.left(kLongestQuote) + "..." : text;
    return QString::fromLocal8Bit(escapeBytes(maskSecretLine(cut)));
}

QByteArray shownAsIs(const QByteArray& line) {
    return line;
}

}  // namespace

bool readIntoSettings(SettingsPages& pages, const QString& path, QString* error,
                      QStringList* notes) {
    ScriptFile file;
    if (!readScriptFile(path, &file, error)) {
        return false;
    }
    QList<KeptSecret> kept;
    const QList<UnplacedLine> unplaced = readConfigurationScript(pages, file.script, &kept);
    auto lineOf = [&](int number) { return file.numbers.value(number - 1, number); };
    for (const KeptSecret& k : kept) {
        *notes << QStringLiteral(
                      "%1:%2: <secret> is a mask, not a password: the gateway's %3 "
                      "is kept")
                      .arg(path)
                      .arg(lineOf(k.number))
                      .arg(QString::fromUtf8(k.setting));
    }
    QStringList lines;
    qsizetype unquoted = 0;
    for (const UnplacedLine& u : unplaced) {
        if (lines.size() >= kMostQuotedLines) {
            ++unquoted;
            continue;
        }
        lines << QStringLiteral("%1:%2: %3: %4")
                     .arg(path)
                     .arg(lineOf(u.number))
                     .arg(u.maskWithoutValue ? QStringLiteral("<secret> is a mask, not a "
                                                              "password, and there is none to keep")
                                             : QStringLiteral("no setting takes"))
                     .arg(quotedLine(u.text));
    }
    if (unquoted > 0) {
        lines << QStringLiteral("%1: and %2 more lines").arg(path).arg(unquoted);
    }
    if (lines.isEmpty()) {
        return true;
    }
    *error = lines.join(QLatin1Char('\n'));
    return false;
}

QByteArray maskedText(const QList<QByteArray>& lines, bool showSecrets) {
    return joinScriptLines(showSecrets ? lines : maskSecretLines(lines));
}

QByteArray scriptHeaderNow(const SettingsPages& m) {
    return scriptFileHeader(m, QDateTime::currentDateTimeUtc());
}

void reportDiff(const Options& o, const Target& t, const QList<QByteArray>& before,
                const QList<QByteArray>& after, const QByteArray& toName, Result& r) {
    r.changed = before != after;
    r.diff = unifiedDiff(before, after, t.name.toLocal8Bit() + " (gateway)", toName,
                         o.showSecrets ? shownAsIs : maskSecretLine);
    r.text = r.diff;
}
