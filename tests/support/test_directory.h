#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Tests run in a directory of their own that holds an empty language file, so windows keep
// their built-in captions and nothing is written where the tests were started.
class TestDirectory {
public:
    TestDirectory() : m_previous(QDir::currentPath()) {
        QDir::setCurrent(m_dir.path());
        QFile file(m_dir.filePath(QStringLiteral("language.cfg")));
        file.open(QIODevice::WriteOnly);
    }
    ~TestDirectory() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
