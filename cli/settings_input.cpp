#include "cli/settings_input.h"

#include <cstdio>

#include "configuration/setting_names.h"
#include "runtime/regular_file.h"

namespace {

// Far more than every setting and a phone number for each of 1,024 voice ports.
constexpr qint64 kSettingsLimit = 256 * 1024;

}  // namespace

bool parseSettingLines(const QByteArray& text, QList<std::pair<QByteArray, QByteArray>>* out,
                       QString* error) {
    int number = 0;
    for (QByteArray line : text.split('\n')) {
        ++number;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) {
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = eq < 0 ? line.trimmed() : line.left(eq).trimmed();
        if (eq < 0 || !isSettingName(name)) {
            // The line may hold a secret: only its number and the name are repeated.
            *error = QStringLiteral(
                         "settings line %1: NAME=VALUE with a setting's name (zorv-cli "
                         "--help lists them)%2")
                         .arg(number)
                         .arg(eq < 0 || name.size() > 64
                                  ? QString()
                                  : QStringLiteral(", not ") + QString::fromUtf8(name));
            return false;
        }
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
    return parseSettingLines(text, out, error);
}
