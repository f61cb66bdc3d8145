#include "cli/worker_pool.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/run_target.h"
#include "runtime/fiber.h"

namespace {

// A flow that nothing has woken for this long waits for a gateway that says nothing (or for a
// restart): it holds no more than it did, and another flow may run beside it.
constexpr int kQuietMs = 1000;

class Pool;
// The pool at work, while runWorkers runs.
const Pool* g_pool = nullptr;

class Pool : public QObject {
public:
    Pool(const Options& options, const QList<Job>& jobs, int workers,
         const std::function<void(const Result&)>& finished)
        : m_options(options),
          m_jobs(jobs),
          m_workers(workers),
          m_finished(finished),
          m_progress(jobs.size() > 1 && ::isatty(STDERR_FILENO)),
          m_arrived(static_cast<std::size_t>(jobs.size())) {
        m_clock.start();
        m_quietCheck.setInterval(kQuietMs / 2);
        connect(&m_quietCheck, &QTimer::timeout, this, [this] { startMore(); });
    }

    void run() {
        g_pool = this;
        catchInterruptions([this](int) {
            if (m_running.empty()) {
                m_loop.quit();
            }
            // Every flow looks at once: those under way stop before their save.
            for (const auto& running : m_running) {
                wake(*running);
            }
        });
        startMore();
        if (!m_running.empty()) {
            if (m_jobs.size() > m_workers) {
                m_quietCheck.start();
            }
            m_loop.exec();
            m_quietCheck.stop();
        }
        // Those that finished after a target never started still count.
        for (std::size_t i = m_next; i < m_arrived.size(); ++i) {
            if (m_arrived[i]) {
                m_finished(*m_arrived[i]);
            }
        }
        m_arrived.clear();
        if (m_progress) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        // A signal from now on is only noted: this pool is gone.
        catchInterruptions();
        g_pool = nullptr;
    }

    QList<Job> notStarted() const {
        QList<Job> out;
        for (int i = 0; i < m_jobs.size(); ++i) {
            if (!m_started.contains(i)) {
                out << m_jobs[i];
            }
        }
        return out;
    }

    bool oneJob() const { return m_jobs.size() == 1; }

private:
    struct Running {
        int index;
        std::unique_ptr<Fiber> fiber;
        Result result;
        bool woken = false;
        // When something last woke it (m_clock's milliseconds).
        qint64 lastWoken = 0;
        // Where it stands in m_running.
        std::size_t slot = 0;
    };

    // At most m_workers flows are busy at a time. Quiet ones (nothing woke them for kQuietMs)
    // make room for others, as many again at most: a silent gateway holds its flow for its
    // whole silence limit, and so the dead ones of a fleet need not hold up the live ones.
    int busyFlows() const {
        const qint64 now = m_clock.elapsed();
        return static_cast<int>(std::count_if(
            m_running.begin(), m_running.end(),
            [now](const std::unique_ptr<Running>& r) { return now - r->lastWoken < kQuietMs; }));
    }

    void startMore() {
        int busy = busyFlows();
        for (int i = 0; i < m_jobs.size() && busy < m_workers &&
                        static_cast<int>(m_running.size()) < 2 * m_workers && interruption() == 0;
             ++i) {
            if (m_started.contains(i)) {
                continue;
            }
            const Endpoint& e = m_jobs[i].target.endpoint;
            if (e.serial && m_devices.contains(serialDeviceKey(e.device))) {
                continue;
            }
            start(i);
            ++busy;
        }
        showProgress();
    }

    // Each target's flow runs as a fiber of its own, on this loop; it runs first on the next
    // turn of the loop, then whenever what it waits for wakes it.
    void start(int index) {
        const Job& job = m_jobs[index];
        m_started.insert(index);
        if (job.target.endpoint.serial) {
            m_devices.insert(serialDeviceKey(job.target.endpoint.device));
        }
        auto running = std::make_unique<Running>();
        Running* r = running.get();
        r->index = index;
        r->slot = m_running.size();
        r->fiber = std::make_unique<Fiber>([this, r, &job] {
            r->result = runTarget(m_options, job.target, job.login, job.password, job.sessionLog);
        });
        r->fiber->onWake = [this, r] { wake(*r); };
        m_running.push_back(std::move(running));
        wake(*r);
    }

    // The flow goes on once the loop has handled what is waiting now: wakes that come together
    // are taken in one turn.
    void wake(Running& r) {
        r.lastWoken = m_clock.elapsed();
        if (r.woken) {
            return;
        }
        r.woken = true;
        m_woken.push_back(&r);
        if (!m_resumeScheduled) {
            m_resumeScheduled = true;
            QMetaObject::invokeMethod(
                this, [this] { resumeWoken(); }, Qt::QueuedConnection);
        }
    }

    // Lets the woken flows run until they wait again.
    void resumeWoken() {
        m_resumeScheduled = false;
        std::vector<Running*> woken;
        woken.swap(m_woken);
        for (Running* r : woken) {
            r->woken = false;
            r->fiber->resume();
            if (r->fiber->finished()) {
                finish(*r);
            }
        }
        if (m_running.empty() && (m_done == m_jobs.size() || interruption() != 0)) {
            m_loop.quit();
        }
    }

    void finish(Running& running) {
        // A flow may have woken itself on its way to its end.
        if (running.woken) {
            m_woken.erase(std::find(m_woken.begin(), m_woken.end(), &running));
        }
        // Out of the running list: the last one takes its place.
        const std::size_t slot = running.slot;
        std::unique_ptr<Running> ended = std::move(m_running[slot]);
        if (slot + 1 != m_running.size()) {
            m_running[slot] = std::move(m_running.back());
            m_running[slot]->slot = slot;
        }
        m_running.pop_back();
        done(*ended);
    }

    void done(Running& running) {
        const Job& job = m_jobs[running.index];
        Result& r = running.result;
        if (running.fiber->failure()) {
            r = Result();
            r.target = job.target.name;
            r.fail(exitcode::Error, QStringLiteral("the run for this target failed unexpectedly"));
        }
        ++m_done;
        m_failed += r.ok ? 0 : 1;
        if (job.target.endpoint.serial) {
            m_devices.remove(serialDeviceKey(job.target.endpoint.device));
        }
        if (m_progress) {
            std::fputs("\r\033[K", stderr);
        }
        // Results go out in the order of the jobs, each as soon as those before it are in.
        m_arrived[static_cast<std::size_t>(running.index)] = std::move(r);
        while (m_next < m_arrived.size() && m_arrived[m_next]) {
            m_finished(*m_arrived[m_next]);
            m_arrived[m_next].reset();
            ++m_next;
        }
        startMore();
    }

    void showProgress() {
        if (!m_progress) {
            return;
        }
        std::fprintf(stderr, "\r\033[K[%d/%d] %d running, %d failed", static_cast<int>(m_done),
                     static_cast<int>(m_jobs.size()), static_cast<int>(m_running.size()), m_failed);
        std::fflush(stderr);
    }

    const Options& m_options;
    const QList<Job>& m_jobs;
    int m_workers;
    std::function<void(const Result&)> m_finished;
    bool m_progress;
    std::vector<std::optional<Result>> m_arrived;
    std::size_t m_next = 0;
    QSet<int> m_started;
    QSet<QByteArray> m_devices;
    std::vector<std::unique_ptr<Running>> m_running;
    std::vector<Running*> m_woken;
    qsizetype m_done = 0;
    int m_failed = 0;
    bool m_resumeScheduled = false;
    QElapsedTimer m_clock;
    // Looks now and then whether quiet flows make room for more.
    QTimer m_quietCheck;
    QEventLoop m_loop;
};

}  // namespace

int workersThatFit(int asked, qint64 availableKb) {
    if (availableKb <= 0) {
        return asked;
    }
    // With 8192 KiB available four targets fit: asking for 10 gives 4, asking for 2 gives 2. With
    // 1500 KiB the division gives 0 and the lower bound makes it 1.
    return static_cast<int>(qBound<qint64>(1, availableKb / 2 / kTargetKb, qint64(asked)));
}

qint64 availableMemoryKb() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            // The label is 13 characters long; of "   123456 kB" after it, trimming and splitting
            // leave 123456. Text that is no number gives 0, which callers take as unknown.
            return line.mid(13).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

bool flowRunsAlone() {
    return g_pool && g_pool->oneJob();
}

QByteArray serialDeviceKey(const QByteArray& device) {
    const QString path = device.contains('/')
                             ? QString::fromLocal8Bit(device)
                             : QStringLiteral("/dev/") + QString::fromLocal8Bit(device);
    // The canonical path is empty when nothing exists there; the path as built is then the key.
    // Both ttyS0 and /dev/ttyS0 are /dev/ttyS0 before links are followed.
    const QString real = QFileInfo(path).canonicalFilePath();
    return QFile::encodeName(real.isEmpty() ? path : real);
}

QList<Job> runWorkers(const Options& options, const QList<Job>& jobs, int workers,
                      const std::function<void(const Result&)>& finished) {
    Pool pool(options, jobs, workers, finished);
    pool.run();
    return pool.notStarted();
}
