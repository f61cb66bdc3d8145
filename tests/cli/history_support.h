#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "tests/support/file_bytes.h"

// What tells a file that was left alone from one written again with the same bytes.
struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileState& o) const {
        return bytes == o.bytes && inode == o.inode && modifiedNs == o.modifiedNs;
    }
};

inline FileState fileState(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {readAll(path), st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// git in the repository, as the tests look at it: with no configuration of the machine's.
inline QByteArray gitIn(const QString& repository, const QStringList& arguments) {
    QProcess git;
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    env.insert("GIT_CONFIG_GLOBAL", "/dev/null");
    env.insert("HOME", repository);
    git.setProcessEnvironment(env);
    git.start("git", QStringList{"-C", repository} + arguments);
    git.waitForFinished(60000);
    return git.readAllStandardOutput();
}

inline int commitCount(const QString& repository) {
    return gitIn(repository, {"rev-list", "--count", "HEAD"}).trimmed().toInt();
}
