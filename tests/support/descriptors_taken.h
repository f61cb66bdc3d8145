#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

// While it lives, the process has no file descriptor left: the limit is lowered and every
// descriptor below it taken. Both are given back at the end.
class DescriptorsTaken {
public:
    DescriptorsTaken() {
        if (::getrlimit(RLIMIT_NOFILE, &m_was) != 0) {
            return;
        }
        const int base = ::open("/dev/null", O_RDONLY);
        if (base < 0) {
            return;
        }
        m_taken.push_back(base);
        rlimit low = m_was;
        low.rlim_cur = std::min<rlim_t>(256, m_was.rlim_cur);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
        for (int fd; (fd = ::dup(base)) >= 0;) {
            m_taken.push_back(fd);
        }
    }
    ~DescriptorsTaken() {
        for (const int fd : m_taken) {
            ::close(fd);
        }
        if (m_lowered) {
            ::setrlimit(RLIMIT_NOFILE, &m_was);
        }
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

    bool taken() const {
        if (!m_lowered || m_taken.empty()) {
            return false;
        }
        const int fd = ::dup(m_taken.front());
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == EMFILE;
    }

private:
    rlimit m_was{};
    bool m_lowered = false;
    std::vector<int> m_taken;
};
