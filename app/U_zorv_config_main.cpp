#include "app/U_zorv_config_main.h"

#include <QTimer>
#include <utility>

#include "app/U_connection.h"
#include "app/U_debug.h"
#include "app/U_login.h"
#include "app/import_choice.h"
#include "app/setting_titles.h"
#include "configuration/setting_names.h"
#include "toolkit/message_box.h"

TF_zorv_config_main* F_zorv_config_main = nullptr;

namespace {

// Disconnect, Restart and Exit ask the same way: Yes or No, and Enter keeps the link and the
// pages as they are.
bool confirmed(const QByteArray& text) {
    return messageBox(text, "Confirm", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) ==
           MsgResult::Yes;
}

}  // namespace

TF_zorv_config_main::TF_zorv_config_main() : SettingsPages("F_zorv_config_main") {
    buildFrame();

    BB_Connect.OnClick = [this] { BB_ConnectClick(); };
    BB_Disconnect.OnClick = [this] { BB_DisconnectClick(); };
    BB_Restart.OnClick = [this] { BB_RestartClick(); };
    BB_Save.OnClick = [this] { BB_SaveClick(); };
    BB_Exit.OnClick = [this] { BB_ExitClick(); };
    Timer1.OnTimer = [this] { Timer1Timer(); };
    Timer_gauge.OnTimer = [this] { Timer_gaugeTimer(); };
    T_State_Info.OnTimer = [this] { T_State_InfoTimer(); };
    debug1.OnClick = [this] { debug1Click(); };
    export1.OnClick = [this] { export1Click(); };
    import1.OnClick = [this] { import1Click(); };
    nextPage1.OnClick = [this] { stepPage(1); };
    previousPage1.OnClick = [this] { stepPage(-1); };
    pageDown1.OnClick = [this] { stepPage(1); };
    pageUp1.OnClick = [this] { stepPage(-1); };
    search1.OnClick = [this] { search1Click(); };
    open1.OnClick = [this] { open1Click(); };
    undo1.OnClick = [this] { undo1Click(); };
    redo1.OnClick = [this] { redo1Click(); };
    connect(&m_history, &EditHistory::changed, this, [this] {
        undo1.setEnabled(m_history.canUndo());
        redo1.setEnabled(m_history.canRedo());
    });
    PageControl1.OnChange = [this] { PageControl1Change(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };

    FormCreate();
}

void TF_zorv_config_main::FormCreate() {
    P_main.setTop(81);
}

void TF_zorv_config_main::FormShow() {
    Tab_PSTN.setTabVisible(false);
    IMG_ALL_UP_TAV.show();
    IMG_Zorv_Setup.hide();
    IMG_DIAL_UP.hide();
    // The release without its patch number, from the build (project version in CMakeLists.txt).
    L_Zorv_Version.setCaption("v" ZORV_SHORT_VERSION);
    // The fields' tips speak the language the file gives, also when reading it fails.
    struct Tips {
        TF_zorv_config_main& window;
        ~Tips() { describeSettingFields(window); }
    } tips{*this};
    Language_Convert();
    showCoverText();
}

void TF_zorv_config_main::FormClose() {
    m_session.closeLink();
}

void TF_zorv_config_main::FormCloseQuery(bool& CanClose) {
    CanClose = confirmed(withUnsavedNote(Msg_Close_Program));
    if (CanClose) {
        m_session.sayGoodbye();
    }
}

void TF_zorv_config_main::BB_ConnectClick() {
    // A file's pages are compared with the gateway once it has been read.
    if (!m_openFile.isEmpty()) {
        m_fileValues = currentSettings(*this, true);
        m_openFile.clear();
    }
    m_session.resetForConnect();
    // Whatever the window holds now came from another connection.
    BB_Save.setEnabled(false);
    F_Connection->show();
    P_main.show();
    L_Last_Read.hide();
}

void TF_zorv_config_main::BB_DisconnectClick() {
    if (!confirmed(withUnsavedNote(Msg_End_Connection))) {
        return;
    }
    forgetPages();
    m_session.endConnection();
    T_State_Info.stop();
    P_main.show();
    // Enter connects again, whichever field had the focus under the cover.
    BB_Connect.setFocus();
}

void TF_zorv_config_main::BB_RestartClick() {
    if (!confirmed(withUnsavedNote(Msg_Restart))) {
        return;
    }
    forgetPages();
    m_session.restartGateway();
    P_main.show();
    T_State_Info.stop();
    P_State.show();
    Gauge1.setProgress(0);
    Gauge_Ticks = 0;
    Timer1.start();
    BB_Connect.setEnabled(false);
    BB_Exit.setEnabled(false);
    Timer_gauge.start();
    showRestartWait();
}

void TF_zorv_config_main::BB_ExitClick() {
    close();
}

void TF_zorv_config_main::Timer_gaugeTimer() {
    Gauge1.addProgress(1);
    ++Gauge_Ticks;
    // The gauge timer has its own end at 100 ticks, which at 700 ms each is 70 s. Timer1 fires
    // after 40 s, so ticks still arrive once the wait is over.
    if (Gauge_Ticks >= 100) {
        Timer_gauge.stop();
    }
    showRestartWait();
}

void TF_zorv_config_main::showRestartWait() {
    // Without this check a gauge tick that comes after Timer1Timer would bring the wait label back
    // and hide the cover text again.
    if (!P_State.visible()) {
        return;
    }
    // The time left is derived from the ticks and rounded up to whole seconds. After 1 tick, 40000
    // - 700 = 39300 ms shows as 40; after 10 ticks, 33000 ms shows as 33. After 58 ticks the
    // result is -600 ms, which shows as 0.
    const qint64 left = Timer1.interval() - qint64(Gauge_Ticks) * Timer_gauge.interval();
    const qint64 seconds = qMax<qint64>(0, (left + 999) / 1000);
    L_Restart_Wait.setCaption(
        QByteArray(Msg_Restarting).replace("%1", QByteArray::number(seconds)));
    L_Restart_Wait.show();
    L_Cover_Text.hide();
}

// Ends the restart wait. The timer is stopped here so that it fires once per restart, and the two
// buttons that BB_RestartClick disabled come back.
void TF_zorv_config_main::Timer1Timer() {
    L_Restart_Wait.hide();
    L_Cover_Text.show();
    P_State.hide();
    Timer1.stop();
    BB_Connect.setEnabled(true);
    BB_Exit.setEnabled(true);
}

void TF_zorv_config_main::debug1Click() {
    F_Debug->show();
}

void TF_zorv_config_main::stepPage(int step) {
    if (P_main.visible()) {
        return;
    }
    PageControl1.selectNextPage(step);
    PageControl1.setFocus();
}

void TF_zorv_config_main::PageControl1Change() {
    // Polling is tied to the status page, so changing to another page stops the timer and sends no
    // request.
    if (PageControl1.activePage() != &Tab_Status_information) {
        T_State_Info.stop();
        return;
    }
    T_State_Info.start();
    M_State_Info.clear();
    // Asks at once, as the timer would bring the first status only after its 20 s interval.
    m_session.requestStatus();
}

void TF_zorv_config_main::T_State_InfoTimer() {
    M_State_Info.clear();
    M_State_Info.append("");
    m_session.requestStatus();
}

void TF_zorv_config_main::watchSession() {
    GatewaySession& s = m_session;
    const auto trace = [](const QByteArray& line) { F_Debug->Display.append(line); };
    connect(&s, &GatewaySession::traceLine, this, trace);
    connect(this, &SettingsPages::traceLine, this, trace);
    // Restart waits for a login with an accepted model, Save for a complete read of this
    // connection.
    connect(&s, &GatewaySession::linkOpened, this, [this] {
        m_loggedIn = false;
        m_modelRefused = false;
        BB_Connect.hide();
        BB_Disconnect.show();
        showCoverText();
    });
    connect(&s, &GatewaySession::linkClosed, this, [this] {
        m_loggedIn = false;
        m_modelRefused = false;
        BB_Restart.setEnabled(false);
        BB_Save.setEnabled(false);
        BB_Connect.show();
        BB_Disconnect.hide();
        showCoverText();
    });
    connect(&s, &GatewaySession::loginAccepted, this, [this] {
        m_loggedIn = true;
        m_modelRefused = false;
        showCoverText();
        F_Login->close();
    });
    connect(&s, &GatewaySession::modelAccepted, this, [this] {
        m_modelRefused = false;
        BB_Restart.setEnabled(m_loggedIn);
        showCoverText();
    });
    connect(&s, &GatewaySession::readProgress, this, [this](int step, int steps) {
        BB_Save.setEnabled(false);
        P_main.show();
        QByteArray progress = Msg_Read_Progress;
        progress.replace("%1", QByteArray::number(step)).replace("%2", QByteArray::number(steps));
        L_Read_Progress.setCaption(progress);
        L_Read_Progress.show();
    });
    connect(&s, &GatewaySession::readStopped, this, [this] { L_Read_Progress.hide(); });
    connect(&s, &GatewaySession::readFinished, this, [this] {
        P_main.hide();
        BB_Save.setEnabled(true);
        rememberPages();
        m_lastReadTime = QDateTime::currentDateTime();
        if (!m_fileValues.isEmpty()) {
            // After the reader's turn: the table waits for the operator.
            QTimer::singleShot(0, this, [this] {
                const SettingValues inFile = std::exchange(m_fileValues, {});
                chooseImportedSettings(*this, changedSettings(currentSettings(*this, true), inFile),
                                       Msg_On_Gateway);
            });
        }
    });
    connect(&s, &GatewaySession::saveFinished, this,
            [this](const QList<QByteArray>& remarks) { showSaveOutcome(remarks); });
    connect(&s, &GatewaySession::failed, this,
            [this](const SessionFailure& failure) { showFailure(failure); });
    // The cover says what it waits for: while a read runs, only that.
    connect(
        L_Read_Progress.events(), &ControlEvents::changed, this, [this](Control::Aspect aspect) {
            if (aspect == Control::Aspect::Visible) {
                L_Cover_Text.setVisible(!L_Read_Progress.visible() && !L_Restart_Wait.visible());
                if (L_Read_Progress.visible()) {
                    forgetPages();
                    L_Last_Read.hide();
                }
            }
        });
}

namespace {

// A message text with its place holders filled.
QByteArray filled(QByteArray text, const QByteArray& first, const QByteArray& second = {}) {
    // The text is taken by value, so the message member passed in keeps its place holders for the
    // next use.
    return text.replace("%1", first).replace("%2", second);
}

}  // namespace

void TF_zorv_config_main::showFailure(const SessionFailure& failure) {
    using Reason = SessionFailure::Reason;
    const QByteArray number = QByteArray::number(failure.number);
    const auto error = [](const QByteArray& text) { messageBox(text, "Error", MsgIcon::Error); };
    const auto warning = [](const QByteArray& text) {
        messageBox(text, "Warning", MsgIcon::Warning);
    };
    switch (failure.reason) {
        case Reason::SerialMissing:
            return error(filled(Msg_Serial_Missing, failure.where));
        case Reason::SerialDenied:
            return error(filled(Msg_Serial_Denied, failure.where));
        case Reason::SerialFailed:
            return error(filled(Msg_Serial_Failed, failure.where, failure.systemError));
        case Reason::NoGatewayOnSerial:
            return error(Msg_No_Equipment + "\n" + filled(Msg_No_Gateway_Serial, failure.where));
        case Reason::HostNotFound:
            return error(Msg_No_Host + "\n" + filled(Msg_Host_Not_Found, failure.where));
        case Reason::ResolverSilent:
            return error(Msg_No_Host + "\n" + filled(Msg_Resolver_Silent, failure.where, number));
        case Reason::ConnectionRefused:
            return error(Msg_No_Host + "\n" + filled(Msg_Host_Refused, failure.where, number));
        case Reason::HostSilent:
            return error(Msg_No_Host + "\n" + filled(Msg_Host_Silent, failure.where, number));
        case Reason::NoLink:
            return error(Msg_No_Host);
        case Reason::OutOfDescriptors:
            return error(filled(Msg_No_Descriptors, failure.where));
        case Reason::BadLogin:
            error(Msg_Bad_Login);
            F_Login->show();
            return;
        case Reason::RefusedModel:
            m_modelRefused = true;
            BB_Save.setEnabled(false);
            BB_Restart.setEnabled(false);
            showCoverText();
            return error(Msg_Refused_Model);
        case Reason::LinkLost:
            linkWentAway();
            return warning(Msg_Link_Lost);
        case Reason::SaveOutcomeUnknown:
            linkWentAway();
            return warning(Msg_Save_Unknown);
        case Reason::GatewaySilent:
            linkWentAway();
            return warning(Msg_Gateway_Silent);
        case Reason::LineFlood:
            linkWentAway();
            return warning(filled(Msg_Line_Flood, number));
        case Reason::SaveRefused:
            break;
    }
    const SaveRefusal& refusal = *failure.refusal;
    PageControl1.setActivePage(refusal.page);
    if (refusal.field) {
        refusal.field->setFocus();
    }
    const QByteArray* message = nullptr;
    switch (refusal.kind) {
        case SaveRefusal::Kind::PppoeIncomplete:
            message = &Msg_Setup_PPPoE;
            break;
        case SaveRefusal::Kind::StaticIpIncomplete:
            message = &Msg_Setup_Static_IP;
            break;
        case SaveRefusal::Kind::VoipIncomplete:
            message = &Msg_Setup_VoIP;
            break;
        case SaveRefusal::Kind::MissingValue:
            message = &Msg_Missing_Value;
            break;
        case SaveRefusal::Kind::BadValue:
            message = &Msg_Bad_Value;
            break;
        case SaveRefusal::Kind::BadPort:
            message = &Msg_Bad_Port;
            break;
        case SaveRefusal::Kind::BadAddress:
            message = &Msg_Bad_Address;
            break;
    }
    warning(refusalText(refusal, *message));
}

void TF_zorv_config_main::showSaveOutcome(const QList<QByteArray>& remarks) {
    BB_Save.setEnabled(m_session.readComplete());
    // The pages count as saved even when there are remarks, so later edits are compared with what
    // was just sent.
    rememberPages();
    if (!remarks.isEmpty()) {
        QByteArray said;
        for (const QByteArray& remark : remarks) {
            // Each remark gets its own line: "a" and "b" become "\ra\rb", and the closing "\r"
            // added below sets the list off from the rest of the message.
            said += "\r" + remark;
        }
        messageBox(QByteArray(Msg_Save_Doubtful).replace("%1", said + "\r"), "Warning",
                   MsgIcon::Warning);
        return;
    }
    messageBox(Msg_Save_Complete + "\r" + Msg_Restart_To_Apply, "OK", MsgIcon::Information);
}

void TF_zorv_config_main::showCoverText() {
    if (!m_session.linkOpen()) {
        L_Cover_Text.setCaption(Msg_Cover_Text);
    } else if (m_modelRefused) {
        L_Cover_Text.setCaption(Msg_Refused_Model);
    } else if (!m_loggedIn) {
        L_Cover_Text.setCaption(Msg_Not_Logged_In);
    } else {
        L_Cover_Text.setCaption(Msg_Cover_Text);
    }
}

void TF_zorv_config_main::forgetPages() {
    m_lastReadScript.clear();
    m_history.stop();
}

QByteArray TF_zorv_config_main::withUnsavedNote(const QByteArray& question) const {
    return hasUnsavedEdits() ? Msg_Unsaved_Changes + "\n" + question : question;
}

// A link that went away (or a gateway gone silent on a closed link) leaves the pages as they
// were read: they say so, with the time of that read, until the next read.
void TF_zorv_config_main::linkWentAway() {
    // No note is needed while the link is open, while the cover hides the pages, or when no read
    // has finished yet and the time is therefore invalid.
    if (m_session.linkOpen() || P_main.visible() || !m_lastReadTime.isValid()) {
        return;
    }
    L_Last_Read.setCaption(
        QByteArray(Msg_Last_Read)
            .replace("%1", m_lastReadTime.toString(QStringLiteral("HH:mm:ss")).toLatin1()));
    L_Last_Read.show();
}
