#include "runtime/output_file.h"

#include "runtime/event_pump.h"
#include "runtime/fiber.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

// How long a fiber lets others run while its file goes to the disk.
constexpr quint32 kWritebackGraceMs = 10;

// The process's own number, asked once: every output's temporary name carries it.
qint64 processId() {
    static const qint64 id = QCoreApplication::applicationPid();
    return id;
}

QString reasonOf(int error) {
    return qt_error_string(error);
}

QString refused(const QString& path, const char* what) {
    return QStringLiteral("%1 is %2; an output is written only to a new or a regular file")
        .arg(path, QLatin1String(what));
}

// A new file beside the target, only its owner may read it; -1 with the reason.
int createBeside(const QString& path, QByteArray* temp, QString* error) {
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = QFile::encodeName(info.dir().filePath(
            QStringLiteral(".%1.%2.%3.tmp").arg(info.fileName()).arg(processId()).arg(attempt)));
        const int fd = ::open(temp->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::fchmod(fd, 0600) == 0) {
                return fd;
            }
            const int saved = errno;
            ::close(fd);
            ::unlink(temp->constData());
            errno = saved;
            break;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    *error = QStringLiteral("cannot write %1: %2").arg(path, reasonOf(errno));
    return -1;
}

bool putInPlace(const QString& path, const QByteArray& temp, QString* error) {
    // rename() replaces whatever name is there and never follows a link planted meanwhile.
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, reasonOf(errno));
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

}  // namespace

bool checkOutputPath(const QString& path, QString* error) {
    if (path.isEmpty()) {
        *error = QStringLiteral("an output needs a file name");
        return false;
    }
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno != ENOENT) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, reasonOf(errno));
            return false;
        }
        // The folder as the path names it: no need to ask for the working folder.
        struct stat folder {};
        if (::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) != 0 ||
            !S_ISDIR(folder.st_mode)) {
            *error =
                QStringLiteral("cannot write %1: no folder %2").arg(path, QFileInfo(path).path());
            return false;
        }
        return true;
    }
    if (S_ISREG(status.st_mode)) {
        return true;
    }
    *error = S_ISLNK(status.st_mode)    ? refused(path, "a symbolic link")
             : S_ISDIR(status.st_mode)  ? refused(path, "a folder")
             : S_ISFIFO(status.st_mode) ? refused(path, "a FIFO")
             : S_ISSOCK(status.st_mode) ? refused(path, "a socket")
             : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)
                 ? refused(path, "a device")
                 : refused(path, "no regular file");
    return false;
}

bool writeOutputFile(const QString& path, const QByteArray& contents, QString* error) {
    if (!checkOutputPath(path, error)) {
        return false;
    }
    QByteArray temp;
    const int fd = createBeside(path, &temp, error);
    if (fd < 0) {
        return false;
    }
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, contents.size() - done);
        ok = n > 0 || (n < 0 && errno == EINTR);
        done += n > 0 ? n : 0;
    }
    // The disk is written in the background while other work runs: a fiber (one target of
    // many on the one thread) hands the thread on meanwhile, so one file's flush does not
    // hold every other target; the flush that follows then finds little left to do. A fiber
    // alone has nobody to hand the thread to. Where the system cannot start the writeback
    // alone, the flush below does all of it.
#ifdef __linux__
    if (ok && Fiber::current() && Fiber::count() > 1) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        waitForEvents(kWritebackGraceMs);
    }
#endif
    ok = ::fsync(fd) == 0 && ok;
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, reasonOf(saved));
        ::unlink(temp.constData());
        return false;
    }
    return checkOutputPath(path, error) ? putInPlace(path, temp, error)
                                        : (::unlink(temp.constData()), false);
}

int openOutputFile(const QString& path, QString* error) {
    if (!checkOutputPath(path, error)) {
        return -1;
    }
    QByteArray temp;
    const int fd = createBeside(path, &temp, error);
    if (fd < 0) {
        return -1;
    }
    if (!putInPlace(path, temp, error)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
