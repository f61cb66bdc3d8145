/*
 * Reads NAME=VALUE settings from a file or standard input and checks each name before it is
 * accepted. readSettingsFile fetches the whole text within a size limit and hands it to
 * parseSettingLines, which stops at the first bad line. Pairs read before that line are already in
 * the output list, so a caller must go by the returned result and not by what the list holds.
 */
#include "cli/settings_input.h"

#include <cstdio>

#include "cli/setting_suggestions.h"
#include "configuration/setting_names.h"
#include "runtime/regular_file.h"

namespace {

// Far more than every setting and a phone number for each of 1,024 voice ports.
constexpr qint64 kSettingsLimit = 256 * 1024;
// A longer "name" is more likely a value typed in the wrong place than a misspelt name.
constexpr qsizetype kLongestQuotedName = 64;

}  // namespace

bool parseSettingLines(const QByteArray& text, const QString& source,
                       QList<std::pair<QByteArray, QByteArray>>* out, QString* error) {
    // Skipped lines are counted as well, so the number is the one an editor shows.
    int number = 0;
    for (QByteArray line : text.split('\n')) {
        ++number;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) {
            continue;
        }
        const QString where =
            source.isEmpty() ? QString() : QStringLiteral("%1:%2: ").arg(source).arg(number);
        // The line may hold a secret: only its number and a name are repeated.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) {
            *error = (where.isEmpty() ? QStringLiteral("standard input, line %1: ").arg(number)
                                      : where) +
                     QStringLiteral("not NAME=VALUE (zorv-cli --help lists the names)");
            return false;
        }
        const QByteArray name = line.left(eq).trimmed();
        // The length matters only for an unknown name: up to 64 bytes it is quoted with
        // suggestions, beyond that only its size is told.
        if (!isSettingName(name)) {
            *error =
                where +
                (name.size() > kLongestQuotedName
                     ? QStringLiteral("no setting has a name of %1 characters").arg(name.size())
                     : unknownSettingMessage(name));
            return false;
        }
        // Only the first = splits, and the value keeps its blanks: "NAME = a=b" gives NAME and "
        // a=b". A name given twice is appended twice, in order.
        out->append({name, line.mid(eq + 1)});
    }
    return true;
}

bool readSettingsFile(const QString& path, QList<std::pair<QByteArray, QByteArray>>* out,
                      QString* error) {
    QByteArray text;
    if (path == QLatin1String("-")) {
        char buffer[4096];
        size_t n = 0;
        // The text may pass the limit by at most one buffer. That is how the check below tells
        // 262,144 bytes, which are still taken, from a larger input, without reading an endless
        // stream to its end.
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 &&
               text.size() <= kSettingsLimit) {
            text.append(buffer, static_cast<qsizetype>(n));
        }
        if (text.size() > kSettingsLimit) {
            *error = QStringLiteral("the settings on standard input are larger than %1 KiB")
                         .arg(kSettingsLimit / 1024);
            return false;
        }
    } else {
        QByteArray reason;
        if (!readRegularFile(path, kSettingsLimit, &text, &reason)) {
            *error =
                QStringLiteral("cannot read the settings: %1").arg(QString::fromLocal8Bit(reason));
            return false;
        }
    }
    return parseSettingLines(text, path == QLatin1String("-") ? QString() : path, out, error);
}
