/*
 * Swaps the application's translator and default locale when the language has changed since the
 * last call, and otherwise returns at once.
 */
#include "view/toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "toolkit/ui_texts.h"

void useToolkitLanguage() {
    static QTranslator* installed = nullptr;
    static QByteArray installedFor = "?";
    const QByteArray language = uiTexts().language;
    if (language == installedFor) {
        return;
    }
    // Remembered before the load is tried, so a language without a translation is not looked up
    // again on each call; the locale still changes.
    installedFor = language;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QLocale locale = language.isEmpty() ? QLocale() : QLocale(QString::fromLatin1(language));
    QLocale::setDefault(locale);
    auto* translator = new QTranslator;
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}
