#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A scratch working directory for as long as the object lives. The test programs run in one
// whose language file names English as its language and nothing else, so windows keep their
// built-in texts and nothing is written where the tests were started; language tests take
// one without a file.
class TestDirectory {
public:
    explicit TestDirectory(bool builtInTexts = true) : m_previous(QDir::currentPath()) {
        QDir::setCurrent(m_dir.path());
        if (builtInTexts) {
            QFile file(filePath(QStringLiteral("language.cfg")));
            file.open(QIODevice::WriteOnly);
            file.write("Language = en\r\n");
        }
    }
    ~TestDirectory() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
