#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A scratch working directory for as long as the object lives. The test programs run in one
// that holds an empty language file, so windows keep their built-in captions and nothing is
// written where the tests were started; language tests take one without a file.
class TestDirectory {
public:
    explicit TestDirectory(bool emptyLanguageFile = true) : m_previous(QDir::currentPath()) {
        QDir::setCurrent(m_dir.path());
        if (emptyLanguageFile) {
            QFile file(filePath(QStringLiteral("language.cfg")));
            file.open(QIODevice::WriteOnly);
        }
    }
    ~TestDirectory() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
