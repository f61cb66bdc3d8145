#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "i18n/language_texts.h"

// A scratch working directory for as long as the object lives. The test programs run in one
// whose language file keeps the windows' built-in texts (it gives the utility's additions,
// Korean when a file leaves them out, their built-in English), and nothing is written where
// the tests were started; language tests take one without a file.
class TestDirectory {
public:
    explicit TestDirectory(bool builtInTexts = true) : m_previous(QDir::currentPath()) {
        QDir::setCurrent(m_dir.path());
        if (builtInTexts) {
            QFile file(filePath(QStringLiteral("language.cfg")));
            file.open(QIODevice::WriteOnly);
            for (const LanguageText& text : languageTexts()) {
                if (!text.inDefaultFile) {
                    file.write(QByteArray(text.key) + " = " + text.english + "\r\n");
                }
            }
        }
    }
    ~TestDirectory() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
