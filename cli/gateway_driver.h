#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "app/window_set.h"
#include "cli/targets.h"
#include "platform/message_box.h"

class SessionLog;
class TF_zorv_config_main;

// The message texts a language file would give, in English, so that errors read well. The
// language file itself is never read or written.
void useEnglishTexts(TF_zorv_config_main& m);

// Why a step failed: an exit code and a message for the operator.
struct Failure {
    int code = 0;
    QString message;
};

// The window set without a display, driven as an operator drives it: the connection
// dialog, the login dialog, Save, Restart and the status page. Message boxes are answered
// here: confirmations with yes, errors and warnings end the step that raised them.
class GatewayDriver : public QObject, public MessageBoxService {
    Q_OBJECT
public:
    struct Settings {
        QByteArray login;
        QByteArray password;
        int idleMs = 15000;
        SessionLog* log = nullptr;
    };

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
    // Restart as the button does; with wait, until the gateway can be read again.
    bool restart(const Endpoint& endpoint, bool wait, Failure* failure);
    // The status page's text: the WAN and the gatekeeper status.
    bool status(QList<QByteArray>* lines, Failure* failure);
    // Disconnect, as the button does.
    void close();
    // Whether TERM or INT ends a wait (the default); a save and its read-back run to their end.
    void setInterruptible(bool on) { m_interruptible = on; }

    TF_zorv_config_main& main();

    MsgResult show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                   MsgButtons buttons) override;

private:
    bool openOnce(const Endpoint& endpoint, Failure* failure);
    // Handles events until done holds; fails on an error box, a lost link, or when the
    // gateway is silent for longer than the idle time.
    bool waitFor(const std::function<bool()>& done, const QString& what, Failure* failure);
    // Handles events for a while, whatever happens.
    void pump(int ms);
    quint64 bytesReceived() const;
    bool linkOpen() const;
    bool takeBox(Failure* failure);

    Settings m_settings;
    WindowSet m_windows;
    bool m_connecting = false;
    bool m_readDone = false;
    bool m_saveDone = false;
    bool m_saving = false;
    bool m_interruptible = true;
    QList<std::pair<QByteArray, MsgIcon>> m_boxes;
};
