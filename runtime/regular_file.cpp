#include "runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace {

bool failed(const QString& path, const QByteArray& reason, QByteArray* error) {
    *error = QFile::encodeName(path) + ": " + reason;
    return false;
}

bool failedWithErrno(const QString& path, QByteArray* error) {
    return failed(path, qt_error_string(errno).toLocal8Bit(), error);
}

}  // namespace

bool readRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QByteArray* error) {
    const QByteArray tooLarge =
        "larger than " + (limit % (1 << 20) == 0 ? QByteArray::number(limit >> 20) + " MiB"
                                                 : QByteArray::number(limit) + " bytes");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return failedWithErrno(path, error);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return failedWithErrno(path, error);
    }
    if (!S_ISREG(status.st_mode)) {
        return failed(path, "not a regular file", error);
    }
    if (status.st_size > limit) {
        return failed(path, tooLarge, error);
    }
    // The file may grow while it is read: one byte beyond the limit is enough to tell.
    QByteArray buffer(limit + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < buffer.size()) {
        const ssize_t n =
            ::read(fd, buffer.data() + size, static_cast<size_t>(buffer.size() - size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failedWithErrno(path, error);
        }
        if (n == 0) {
            break;
        }
        size += n;
    }
    if (size > limit) {
        return failed(path, tooLarge, error);
    }
    buffer.truncate(size);
    *bytes = buffer;
    return true;
}
