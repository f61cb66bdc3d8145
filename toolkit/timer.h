#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

// A window's timer: interval, enabled state and a handler run through the dispatch boundary.
class Timer : public QObject {
    Q_OBJECT
public:
    Timer(QObject* owner, const char* name, int interval);

    int interval() const { return m_timer.interval(); }
    // Only tests change an interval, to run long waits quickly.
    void setInterval(int ms) { m_timer.setInterval(ms); }
    bool enabled() const { return m_timer.isActive(); }
    void setEnabled(bool enabled);
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }

    std::function<void()> OnTimer;

private:
    QTimer m_timer;
};
