#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "cli/targets.h"
#include "gateway/gateway_session.h"
#include "runtime/fiber.h"
#include "settings/settings_pages.h"

class SessionLog;

// The command line's words for settings the save checks refuse.
QString saveRefusalMessage(const SaveRefusal& refusal);

// Why a step failed: an exit code and a message for the operator.
struct Failure {
    int code = 0;
    QString message;
};

// A failure the session reported, in the command line's words and exit code.
Failure failureOf(const SessionFailure& failure);

// One gateway session over its own settings, driven step by step: connect and read, save,
// restart, status. A failure the session reports ends the step with its exit code.
class GatewayDriver : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QByteArray login;
        QByteArray password;
        int idleMs = 15000;
        // The longest one step with the gateway (a read, a save, a status) may take, however
        // much the gateway keeps sending.
        int deadlineMs = 300000;
        SessionLog* log = nullptr;
    };

    // The most a read or a save takes from the gateway. The largest configuration a gateway
    // holds (1,024 voice ports with their numbers) is read in some 150 KiB; a gateway that
    // sends more is flooding, and what a target builds from what it read (the settings, the
    // script, the report) stays within kTargetKb.
    static constexpr quint64 kStepBytes = 512 * 1024;

    explicit GatewayDriver(const Settings& settings);
    ~GatewayDriver() override;

    // Connect, log in and read the whole gateway.
    bool open(const Endpoint& endpoint, Failure* failure);
    // Whether the last read completed and its model was accepted.
    bool readComplete() const;
    // Save, as the button does, until the gateway confirms the script.
    bool save(Failure* failure);
    // Whether the last save sent its whole script (a lost link leaves its outcome unknown).
    bool scriptSent() const;
    // What the gateway said after the last save's script besides its echo and bare tags.
    QList<QByteArray> saveRemarks() const;
    // Whether the gateway answered the last save with its failure tag: it did not take it.
    bool saveRefusedByGateway() const;
    // Restart as the button does.
    bool restart(Failure* failure);
    // Tells the gateway on the open link to restart and watches the link, then closes it:
    // wentDown says whether the gateway closed it (TCP) or fell silent (serial), which shows
    // the restart however short it is.
    bool restartWatching(bool* wentDown, Failure* failure);
    // After a restart: tries the ways to the gateway in turn, at once (after the restart
    // wait, when one is set) and then every half second, until one answers a login and a
    // whole read, within limitMs. An answer on a way before the gateway was seen gone there
    // (a try that failed, or wentDownOn: the way whose link showed the restart) comes from
    // before the restart and does not count. waiting hears how long it has waited before
    // each try; answered is the way that answered.
    bool awaitReturn(const QList<Endpoint>& ways, qint64 limitMs, const QString& wentDownOn,
                     const std::function<void(qint64 waitedMs)>& waiting, Endpoint* answered,
                     Failure* failure);
    // How long the gateway is left alone after a restart before it is first tried.
    void setRestartWait(int milliseconds) { m_restartWaitMs = milliseconds; }
    // The status page's text: the WAN and the gatekeeper status.
    bool status(QList<QByteArray>* lines, Failure* failure);
    // Disconnect, as the button does.
    void close();
    // Whether a signal ends a wait at once (the default); once a change's save has begun, a
    // wait after a signal lasts at most the time left to finish the stage.
    void setInterruptible(bool on) { m_interruptible = on; }
    // A stage of a change begins: after a signal it has kFinishStageMs to end in.
    void beginStage() { m_stageClock.start(); }
    // Whether a signal came and the stage under way has had its time to end.
    bool stageTimeIsUp() const;

    SettingsPages& main() { return m_pages; }

private:
    bool openOnce(const Endpoint& endpoint, Failure* failure);
    // Handles events until done holds; fails on an error box, a lost link, when the gateway
    // is silent for longer than the idle time, or when the step outlasts its deadline. Done is
    // looked at again whenever the session reports something; `settles`, when given, says in
    // how many milliseconds time alone can make it hold (negative: it cannot).
    // A step that takes more than `mostBytes` from the gateway (0: no limit) ends too.
    bool waitFor(const std::function<bool()>& done, const QString& what, Failure* failure,
                 const std::function<qint64()>& settles = {}, quint64 mostBytes = 0);
    bool takeFailure(Failure* failure);

    Settings m_settings;
    SettingsPages m_pages;
    GatewaySession m_session{m_pages};
    bool m_readDone = false;
    bool m_saveDone = false;
    bool m_saving = false;
    bool m_interruptible = true;
    int m_restartWaitMs = 0;
    QElapsedTimer m_stageClock;
    std::optional<SessionFailure> m_failure;
    // The fiber this target's flow runs in, when it shares the loop with others.
    Fiber* m_fiber = Fiber::current();
};
