#include "cli/descriptor_limit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

// The most the kernel lets any process hold (fs.nr_open): a soft limit above it is refused.
rlim_t kernelCeiling() {
    QFile file(QStringLiteral("/proc/sys/fs/nr_open"));
    bool ok = false;
    const qint64 value =
        file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong(&ok) : 0;
    return ok && value > 0 ? static_cast<rlim_t>(value) : 0;
}

}  // namespace

qint64 descriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    return static_cast<qint64>(limit.rlim_cur);
}

qint64 raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            const rlim_t ceiling = kernelCeiling();
            if (ceiling > limit.rlim_cur) {
                raised.rlim_cur = qMin(ceiling, limit.rlim_max);
                ::setrlimit(RLIMIT_NOFILE, &raised);
            }
        }
    }
    return descriptorLimit();
}

int openDescriptors() {
    // The folder's own descriptor, open while it is listed, is not counted.
    const int entries = static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    return qMax(0, entries - 1);
}

int workersForDescriptors(int asked, qint64 limit, int inUse) {
    if (limit <= 0) {
        return asked;
    }
    // Quiet targets make room for as many again: each worker may stand for two targets.
    const qint64 free = limit - inUse - kReservedDescriptors;
    return static_cast<int>(qBound<qint64>(1, free / (2 * kTargetDescriptors), qint64(asked)));
}

bool descriptorAvailable(QString* problem) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EMFILE) {
        *problem = QStringLiteral(
                       "out of file descriptors (EMFILE): this process may hold %1 open files; "
                       "lower --workers or raise the limit (ulimit -n)")
                       .arg(descriptorLimit());
        return false;
    }
    if (errno == ENFILE) {
        *problem = QStringLiteral(
            "out of file descriptors (ENFILE): the system's table of open files is full");
        return false;
    }
    // Anything else says nothing about descriptors.
    return true;
}
