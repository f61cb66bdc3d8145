#include "app/U_zorv_config_main.h"

#include "link/U_connection.h"
#include "link/U_debug.h"
#include "platform/message_box.h"

TF_zorv_config_main* F_zorv_config_main = nullptr;

namespace {

bool confirmed(const QByteArray& text, MsgButtons buttons) {
    const MsgResult yes = buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    return messageBox(text, "Confirm", MsgIcon::Question, buttons) == yes;
}

}  // namespace

TF_zorv_config_main::TF_zorv_config_main() : Form("F_zorv_config_main") {
    buildFrame();
    buildPages();
    bindRules();

    BB_Connect.OnClick = [this] { BB_ConnectClick(); };
    BB_Disconnect.OnClick = [this] { BB_DisconnectClick(); };
    BB_Restart.OnClick = [this] { BB_RestartClick(); };
    BB_Save.OnClick = [this] { BB_SaveClick(); };
    ED_Static_IP_address.OnExit = [this] { ED_Static_IP_addressExit(); };
    BB_Exit.OnClick = [this] { BB_ExitClick(); };
    Timer1.OnTimer = [this] { Timer1Timer(); };
    Timer_gauge.OnTimer = [this] { Timer_gaugeTimer(); };
    T_State_Info.OnTimer = [this] { T_State_InfoTimer(); };
    debug1.OnClick = [this] { debug1Click(); };
    export1.OnClick = [this] { export1Click(); };
    import1.OnClick = [this] { import1Click(); };
    PageControl1.OnChange = [this] { PageControl1Change(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };

    FormCreate();
}

void TF_zorv_config_main::FormCreate() {
    P_main.setTop(81);
    SG_VoIP_Phone_number.setCell(0, 0, "Port");
    SG_VoIP_Phone_number.setCell(1, 0, "Type");
    SG_VoIP_Phone_number.setCell(2, 0, "Phone number");
}

void TF_zorv_config_main::FormShow() {
    Tab_PSTN.setTabVisible(false);
    IMG_ALL_UP_TAV.show();
    IMG_Zorv_Setup.hide();
    IMG_DIAL_UP.hide();
    // The release without its patch number, from the build (project version in CMakeLists.txt).
    L_Zorv_Version.setCaption("v" ZORV_SHORT_VERSION);
    Language_Convert();
}

void TF_zorv_config_main::FormClose() {
    F_Connection->ComPort.close();
}

void TF_zorv_config_main::FormCloseQuery(bool& CanClose) {
    CanClose = confirmed(withUnsavedNote(Msg_Close_Program), MsgButtons::YesNo);
    if (CanClose && F_Connection->ComPort.connected()) {
        F_Connection->SendGetData("end-zorv-setup\r");
    }
}

void TF_zorv_config_main::BB_ConnectClick() {
    TF_Connection& c = *F_Connection;
    c.Start_Tag_Count = 0;
    c.End_Tag_Count = 0;
    // Whatever the window holds now came from another connection.
    BB_Save.setEnabled(false);
    SG_VoIP_Phone_number.setRowCount(2);
    c.Voice_Port_Count = 0;
    c.Pots_Peer_Count = 0;
    c.Pattern_Count = 0;
    c.show();
    P_main.show();
    L_Last_Read.hide();
    c.Status_Mode = false;
    c.Status_Follow_Up = false;
}

void TF_zorv_config_main::BB_DisconnectClick() {
    if (!confirmed(withUnsavedNote(Msg_End_Connection), MsgButtons::OkCancel)) {
        return;
    }
    forgetPages();
    TF_Connection& c = *F_Connection;
    if (c.Link_Type == TF_Connection::LinkSerial) {
        c.SendGetData("end-zorv-setup\r");
    }
    c.closeLink();
    T_State_Info.stop();
    P_main.show();
}

void TF_zorv_config_main::BB_RestartClick() {
    if (!confirmed(withUnsavedNote(Msg_Restart), MsgButtons::YesNo)) {
        return;
    }
    forgetPages();
    TF_Connection& c = *F_Connection;
    c.Status_Mode = false;
    c.SendGetData("reboot-system\r");
    c.closeLink();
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
    if (Gauge_Ticks >= 100) {
        Timer_gauge.stop();
    }
    showRestartWait();
}

void TF_zorv_config_main::showRestartWait() {
    if (!P_State.visible()) {
        return;
    }
    const qint64 left = Timer1.interval() - qint64(Gauge_Ticks) * Timer_gauge.interval();
    const qint64 seconds = qMax<qint64>(0, (left + 999) / 1000);
    L_Restart_Wait.setCaption(
        QByteArray(Msg_Restarting).replace("%1", QByteArray::number(seconds)));
    L_Restart_Wait.show();
    L_Cover_Text.hide();
}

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

void TF_zorv_config_main::PageControl1Change() {
    if (PageControl1.activePage() != &Tab_Status_information) {
        T_State_Info.stop();
        return;
    }
    T_State_Info.start();
    M_State_Info.clear();
    F_Connection->Status_Mode = true;
    F_Connection->Status_Follow_Up = true;
    F_Connection->SendGetData("get-wan-status\r");
}

void TF_zorv_config_main::T_State_InfoTimer() {
    M_State_Info.clear();
    M_State_Info.append("");
    F_Connection->Status_Mode = true;
    F_Connection->Status_Follow_Up = true;
    F_Connection->SendGetData("get-wan-status\r");
}

void TF_zorv_config_main::watchConnection() {
    TF_Connection& c = *F_Connection;
    connect(&c, &TF_Connection::readFinished, this, [this] {
        rememberPages();
        m_lastReadTime = QDateTime::currentDateTime();
    });
    connect(&c, &TF_Connection::saveFinished, this, [this] { rememberPages(); });
    connect(&c, &TF_Connection::linkLost, this, [this] { linkWentAway(); });
    connect(&c, &TF_Connection::gatewaySilent, this, [this] { linkWentAway(); });
    // The cover says what it waits for: while a read runs, only that.
    connect(&L_Read_Progress, &Control::changed, this, [this](Control::Aspect aspect) {
        if (aspect == Control::Aspect::Visible) {
            L_Cover_Text.setVisible(!L_Read_Progress.visible() && !L_Restart_Wait.visible());
            if (L_Read_Progress.visible()) {
                forgetPages();
                L_Last_Read.hide();
            }
        }
    });
}

void TF_zorv_config_main::forgetPages() {
    m_lastReadScript.clear();
}

QByteArray TF_zorv_config_main::withUnsavedNote(const QByteArray& question) const {
    return hasUnsavedEdits() ? Msg_Unsaved_Changes + "\n" + question : question;
}

// A link that went away (or a gateway gone silent on a closed link) leaves the pages as they
// were read: they say so, with the time of that read, until the next read.
void TF_zorv_config_main::linkWentAway() {
    const TF_Connection& c = *F_Connection;
    const bool open = c.ComPort.connected() || c.ClientSocket.active();
    if (open || P_main.visible() || !m_lastReadTime.isValid()) {
        return;
    }
    L_Last_Read.setCaption(
        QByteArray(Msg_Last_Read)
            .replace("%1", m_lastReadTime.toString(QStringLiteral("HH:mm:ss")).toLatin1()));
    L_Last_Read.show();
}
