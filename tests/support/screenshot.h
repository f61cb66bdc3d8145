#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves what a widget shows, for looking at: under $ZORV_SCREENSHOTS, else a temporary folder.
inline QString saveScreenshot(QWidget& widget, const QString& name) {
    const QString dir = qEnvironmentVariableIsSet("ZORV_SCREENSHOTS")
                            ? qEnvironmentVariable("ZORV_SCREENSHOTS")
                            : QDir::tempPath() + QStringLiteral("/zorv-screenshots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}
