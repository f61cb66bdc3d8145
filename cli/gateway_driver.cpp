#include "cli/gateway_driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/U_zorv_config_main.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/session_log.h"
#include "link/U_connection.h"
#include "link/U_login.h"

namespace {

const QByteArray kRefusedModel = "Access denied";

}  // namespace

void useEnglishTexts(TF_zorv_config_main& m) {
    m.Msg_End_Connection = "End the connection?";
    m.Msg_Restart = "Restart the gateway?";
    m.Msg_Close_Program = "Close the program?";
    m.Msg_No_Equipment = "no gateway answers on the serial line";
    m.Msg_Input_Host = "enter the host and the TCP port";
    m.Msg_No_Host = "the gateway does not accept a connection";
    m.Msg_Fill_All = "enter the login ID and the password";
    m.Msg_Bad_Login = "login refused: wrong login ID or password";
    m.Msg_Setup_PPPoE = "the PPPoE ID and password are needed";
    m.Msg_Setup_VoIP = "the VoIP settings are incomplete (server address or user name)";
    m.Msg_Setup_Static_IP = "a fixed WAN address needs a valid address and netmask";
    m.Msg_Save_Complete = "The configuration was saved.";
    m.Msg_Restart_To_Apply = "Restart the gateway to apply it.";
    m.Msg_Setup_DNS = "the name server address is needed";
    m.Msg_Setup_PSTN = "the PSTN settings are incomplete";
}

GatewayDriver::GatewayDriver(const Settings& settings) : m_settings(settings) {
    setMessageBoxService(this);
    TF_zorv_config_main& m = main();
    useEnglishTexts(m);
    TF_Connection& c = *F_Connection;
    // The target names its port; nobody picks one from the system's list.
    c.setPortListing(false);
    connect(&c, &TF_Connection::readFinished, this, [this] { m_readDone = true; });
    connect(&c, &TF_Connection::saveFinished, this, [this] { m_saveDone = true; });
    if (m_settings.log) {
        SessionLog* log = m_settings.log;
        c.byteTap = [log](bool outgoing, const QByteArray& bytes) { log->bytes(outgoing, bytes); };
    }
}

GatewayDriver::~GatewayDriver() {
    F_Connection->byteTap = nullptr;
    setMessageBoxService(nullptr);
}

TF_zorv_config_main& GatewayDriver::main() {
    return *F_zorv_config_main;
}

MsgResult GatewayDriver::show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                              MsgButtons buttons) {
    if (icon == MsgIcon::Question) {
        // Confirmations answer what the command asked for.
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    if (m_settings.log) {
        m_settings.log->note("[" + caption + "] " + text);
    }
    // The window warns of a silent gateway and keeps waiting; here the idle time-out of the
    // command line decides.
    // A save the gateway answered with more than its tags is judged by the read-back.
    const bool saveRemarks = m_saving && m_saveDone && icon == MsgIcon::Warning;
    if (text != F_zorv_config_main->Msg_Gateway_Silent && !saveRemarks) {
        m_boxes.append({text, icon});
    }
    return MsgResult::Ok;
}

bool GatewayDriver::takeBox(Failure* failure) {
    for (const auto& [text, icon] : m_boxes) {
        if (icon == MsgIcon::Information) {
            continue;
        }
        const TF_zorv_config_main& m = *F_zorv_config_main;
        int code = exitcode::Error;
        if (text == m.Msg_Bad_Login || text.startsWith(kRefusedModel)) {
            code = exitcode::Refused;
        } else if (text == m.Msg_No_Host || text == m.Msg_No_Equipment || text == m.Msg_Link_Lost ||
                   text == m.Msg_Save_Unknown || m_connecting) {
            code = exitcode::NoConnection;
        }
        failure->code = code;
        failure->message = QString::fromLocal8Bit(text);
        m_boxes.clear();
        return true;
    }
    m_boxes.clear();
    return false;
}

quint64 GatewayDriver::bytesReceived() const {
    return F_Connection->ComPort.bytesReceived() + F_Connection->ClientSocket.bytesReceived();
}

bool GatewayDriver::linkOpen() const {
    const TF_Connection& c = *F_Connection;
    return c.Link_Type == TF_Connection::LinkSerial ? c.ComPort.connected()
                                                    : c.ClientSocket.active();
}

void GatewayDriver::pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QTimer wake;
        wake.start(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

bool GatewayDriver::waitFor(const std::function<bool()>& done, const QString& what,
                            Failure* failure) {
    QElapsedTimer idle;
    idle.start();
    quint64 seen = bytesReceived();
    while (!done()) {
        if (takeBox(failure)) {
            return false;
        }
        if (m_interruptible && interruption() != 0) {
            *failure = {exitcode::Error, QStringLiteral("interrupted while %1").arg(what)};
            return false;
        }
        if (!linkOpen()) {
            *failure = {exitcode::NoConnection,
                        QStringLiteral("the link closed while %1").arg(what)};
            return false;
        }
        if (bytesReceived() != seen) {
            seen = bytesReceived();
            idle.restart();
        } else if (idle.elapsed() > m_settings.idleMs) {
            *failure = {exitcode::NoConnection,
                        QStringLiteral("the gateway sent nothing for %1 s while %2")
                            .arg(m_settings.idleMs / 1000)
                            .arg(what)};
            return false;
        }
        QTimer wake;
        wake.start(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return !takeBox(failure);
}

bool GatewayDriver::open(const Endpoint& endpoint, Failure* failure) {
    m_connecting = true;
    const bool opened = openOnce(endpoint, failure);
    m_connecting = false;
    if (!opened) {
        return false;
    }
    F_Login->ED_ID.setText(m_settings.login);
    F_Login->ED_Password.setText(m_settings.password);
    m_readDone = false;
    F_Login->BB_OK.click();
    return waitFor([this] { return m_readDone; }, QStringLiteral("reading the gateway"), failure);
}

bool GatewayDriver::openOnce(const Endpoint& endpoint, Failure* failure) {
    TF_zorv_config_main& m = main();
    TF_Connection& c = *F_Connection;
    m_boxes.clear();
    m.BB_Connect.click();
    if (!c.visible()) {
        *failure = {exitcode::Error, QStringLiteral("the connection dialog did not open")};
        return false;
    }
    if (endpoint.serial) {
        c.RB_Serial.click();
        c.ComPort.setPort(endpoint.device);
    } else {
        c.RB_TCP.click();
        c.ED_host.setText(endpoint.host);
        c.ED_TCP.setText(QByteArray::number(endpoint.port));
    }
    c.BB_Connect.click();
    if (takeBox(failure)) {
        return false;
    }
    if (!F_Login->visible()) {
        *failure = {exitcode::NoConnection, QStringLiteral("the gateway does not answer")};
        return false;
    }
    return true;
}

bool GatewayDriver::readComplete() const {
    return m_readDone && F_Connection->readComplete();
}

bool GatewayDriver::save(Failure* failure) {
    m_saveDone = false;
    m_boxes.clear();
    m_saving = true;
    main().BB_Save.click();
    const bool saved = waitFor([this] { return m_saveDone; }, QStringLiteral("saving"), failure);
    m_saving = false;
    return saved;
}

bool GatewayDriver::scriptSent() const {
    return F_Connection->Script_Sent;
}

QList<QByteArray> GatewayDriver::saveRemarks() const {
    return F_Connection->saveRemarks();
}

void GatewayDriver::close() {
    TF_zorv_config_main& m = main();
    if (m.BB_Disconnect.visible() && linkOpen()) {
        m.BB_Disconnect.click();
    }
    m_boxes.clear();
}

bool GatewayDriver::restart(const Endpoint& endpoint, bool wait, Failure* failure) {
    TF_zorv_config_main& m = main();
    m_boxes.clear();
    m.BB_Restart.click();
    if (takeBox(failure)) {
        return false;
    }
    if (!wait) {
        return true;
    }
    // The window keeps Connect disabled for the restart wait; then the gateway is tried
    // until it answers.
    QElapsedTimer clock;
    clock.start();
    constexpr int kLimitMs = 180000;
    while (!m.BB_Connect.enabled() && clock.elapsed() < kLimitMs) {
        pump(200);
    }
    Failure last{exitcode::NoConnection, QStringLiteral("the gateway did not come back")};
    while (clock.elapsed() < kLimitMs) {
        if (open(endpoint, &last)) {
            return true;
        }
        if (last.code != exitcode::NoConnection) {
            break;
        }
        close();
        pump(2000);
    }
    *failure = last;
    return false;
}

bool GatewayDriver::status(QList<QByteArray>* lines, Failure* failure) {
    TF_zorv_config_main& m = main();
    TF_Connection& c = *F_Connection;
    m.PageControl1.selectPage(
        static_cast<int>(m.PageControl1.pages().indexOf(&m.Tab_Status_information)));
    if (!c.Status_Mode) {
        *failure = {exitcode::Error, QStringLiteral("the status page did not open")};
        return false;
    }
    // The status has no end mark: it is complete when the follow-up request has gone out
    // and the gateway has been quiet for a second.
    QElapsedTimer quiet;
    quiet.start();
    const quint64 start = bytesReceived();
    quint64 seen = start;
    // A status that never ends (a gateway repeating itself) is cut, and said to be.
    constexpr quint64 kLongestStatus = 1024 * 1024;
    bool cut = false;
    const bool ok = waitFor(
        [&] {
            if (bytesReceived() != seen) {
                seen = bytesReceived();
                quiet.restart();
            }
            cut = seen - start > kLongestStatus ||
                  m.M_State_Info.lines().size() >= m.M_State_Info.maxLines();
            return cut || (!c.Status_Follow_Up && quiet.elapsed() > 1000);
        },
        QStringLiteral("reading the status"), failure);
    // Leaving the page stops the refresh.
    m.PageControl1.selectPage(static_cast<int>(m.PageControl1.pages().indexOf(&m.Tab_LAN)));
    if (!ok) {
        return false;
    }
    if (cut) {
        *failure = {exitcode::Error,
                    QStringLiteral("the gateway's status did not end; cut after %1 lines")
                        .arg(m.M_State_Info.lines().size())};
        return false;
    }
    *lines = m.M_State_Info.lines();
    return true;
}
