#include "configuration/backup_folder.h"

#include <QDir>

QString stateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = state.startsWith(QLatin1Char('/'))
                             ? state
                             : QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("zorv-cli"));
}

QString backupFolder() {
    return QDir(stateFolder()).filePath(QStringLiteral("backups"));
}

QString fileSafeText(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('_') && c != QLatin1Char('-')) {
            c = QLatin1Char('_');
        }
    }
    if (out.isEmpty() || out.startsWith(QLatin1Char('.'))) {
        out.prepend(QLatin1Char('_'));
    }
    return out;
}

QString backupFileName(const QString& targetName, const QDateTime& when) {
    const QString stamp = when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    return fileSafeText(targetName) + QLatin1Char('-') + stamp + QStringLiteral(".cfg");
}
