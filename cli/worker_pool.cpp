#include "cli/worker_pool.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <memory>

#include "cli/exit_codes.h"
#include "cli/interruption.h"

namespace {

class Pool : public QObject {
public:
    Pool(const Options& options, const QList<Job>& jobs, int workers,
         const std::function<void(const Result&)>& finished)
        : m_options(options),
          m_jobs(jobs),
          m_workers(workers),
          m_finished(finished),
          m_progress(::isatty(STDERR_FILENO)) {}

    void run() {
        catchInterruptions([this](int signal) { interrupt(signal); });
        startMore();
        if (m_running > 0) {
            m_loop.exec();
        }
        if (m_progress) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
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

private:
    void startMore() {
        for (int i = 0; i < m_jobs.size() && m_running < m_workers && interruption() == 0; ++i) {
            if (m_started.contains(i)) {
                continue;
            }
            const Endpoint& e = m_jobs[i].target.endpoint;
            if (e.serial && m_devices.contains(serialDeviceKey(e.device))) {
                continue;
            }
            start(i);
        }
        showProgress();
    }

    // No new gateway is started; the workers under way are told, and finish or stop cleanly.
    void interrupt(int signal) {
        for (QProcess* worker : findChildren<QProcess*>()) {
            if (worker->state() == QProcess::Running) {
                ::kill(static_cast<pid_t>(worker->processId()), signal);
            }
        }
        if (m_running == 0) {
            m_loop.quit();
        }
    }

    void start(int index) {
        const Job& job = m_jobs[index];
        m_started.insert(index);
        ++m_running;
        if (job.target.endpoint.serial) {
            m_devices.insert(serialDeviceKey(job.target.endpoint.device));
        }
        auto* process = new QProcess(this);
        process->setProgram(QCoreApplication::applicationFilePath());
        process->setArguments(workerArguments(
            m_options, job.target.name, job.target.endpoint.text(), job.login, job.sessionLog));
        connect(process, &QProcess::finished, this,
                [this, process, index](int exitCode, QProcess::ExitStatus status) {
                    done(process, index, status == QProcess::NormalExit ? exitCode : -1);
                });
        connect(process, &QProcess::errorOccurred, this,
                [this, process, index](QProcess::ProcessError e) {
                    if (e == QProcess::FailedToStart) {
                        done(process, index, -1);
                    }
                });
        process->start();
        // The password travels on the worker's standard input, never on its command line, and
        // so do the settings of `set` (a secret among them).
        process->write(job.password + '\n');
        for (const auto& [name, value] : m_options.assignments) {
            process->write(name + '=' + value + '\n');
        }
        process->closeWriteChannel();
    }

    void done(QProcess* process, int index, int exitCode) {
        const Job& job = m_jobs[index];
        const QByteArray out = process->readAllStandardOutput();
        const QByteArray err = process->readAllStandardError().trimmed();
        process->deleteLater();
        const QList<QByteArray> lines = out.trimmed().split('\n');
        const QJsonDocument doc = QJsonDocument::fromJson(lines.last());
        Result r;
        if (doc.isObject()) {
            r = fromJson(doc.object());
        } else {
            r.target = job.target.name;
            r.fail(exitcode::Error,
                   QStringLiteral("the worker ended without a result (exit %1)%2")
                       .arg(exitCode)
                       .arg(err.isEmpty() ? QString()
                                          : ": " + QString::fromLocal8Bit(err.right(500))));
        }
        --m_running;
        ++m_done;
        m_failed += r.ok ? 0 : 1;
        if (job.target.endpoint.serial) {
            m_devices.remove(serialDeviceKey(job.target.endpoint.device));
        }
        if (m_progress) {
            std::fputs("\r\033[K", stderr);
        }
        m_finished(r);
        startMore();
        if (m_running == 0 && (m_done == m_jobs.size() || interruption() != 0)) {
            m_loop.quit();
        }
    }

    void showProgress() {
        if (!m_progress) {
            return;
        }
        std::fprintf(stderr, "\r\033[K[%d/%d] %d running, %d failed", static_cast<int>(m_done),
                     static_cast<int>(m_jobs.size()), m_running, m_failed);
        std::fflush(stderr);
    }

    const Options& m_options;
    const QList<Job>& m_jobs;
    int m_workers;
    std::function<void(const Result&)> m_finished;
    bool m_progress;
    QSet<int> m_started;
    QSet<QByteArray> m_devices;
    int m_running = 0;
    qsizetype m_done = 0;
    int m_failed = 0;
    QEventLoop m_loop;
};

}  // namespace

QByteArray serialDeviceKey(const QByteArray& device) {
    const QString path = device.contains('/')
                             ? QString::fromLocal8Bit(device)
                             : QStringLiteral("/dev/") + QString::fromLocal8Bit(device);
    const QString real = QFileInfo(path).canonicalFilePath();
    return QFile::encodeName(real.isEmpty() ? path : real);
}

QList<Job> runWorkers(const Options& options, const QList<Job>& jobs, int workers,
                      const std::function<void(const Result&)>& finished) {
    Pool pool(options, jobs, workers, finished);
    pool.run();
    return pool.notStarted();
}
