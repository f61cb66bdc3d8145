#include <QSettings>
#include <optional>

#include "app/U_connection.h"
#include "app/U_login.h"
#include "app/U_zorv_config_main.h"
#include "app/connection_memory.h"
#include "gateway/gateway_session.h"
#include "toolkit/dotted_address.h"
#include "toolkit/message_box.h"
#include "toolkit/text_codec.h"
#include "transport/serial_link.h"

TF_Connection* F_Connection = nullptr;

namespace {

QSettings* connectionMemory = nullptr;

// The TCP port a port text stands for: a number from 1 to 65535; a text without any digit
// is the default port, as a text that is not a number always was; nothing for an empty
// text, any other number, or digits mixed with other characters (a typing error).
std::optional<int> tcpPortOf(const QByteArray& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    int digits = 0;
    for (const char c : text) {
        digits += (c >= '0' && c <= '9') ? 1 : 0;
    }
    if (digits == 0) {
        return GatewaySession::kDefaultTcpPort;
    }
    if (digits != text.size()) {
        return std::nullopt;
    }
    int port = 0;
    for (const char c : text) {
        port = port * 10 + (c - '0');
        if (port > 65535) {
            return std::nullopt;
        }
    }
    return port >= 1 ? std::optional<int>(port) : std::nullopt;
}

const char* const kLinkKey = "connection/link";
const char* const kPortKey = "connection/port";
const char* const kHostKey = "connection/host";
const char* const kTcpPortKey = "connection/tcpPort";

QByteArray remembered(const char* key) {
    // A hand-edited settings file may hold anything; a field takes a line of text at most.
    return toCp949(connectionMemory->value(QLatin1String(key)).toString().left(255));
}

void restoreLastConnection(TF_Connection& c, GatewaySession& session) {
    const QByteArray link = remembered(kLinkKey);
    if (link != "serial" && link != "tcp") {
        return;
    }
    const QByteArray port = remembered(kPortKey);
    if (!port.isEmpty()) {
        session.setSerialPort(port);
        c.CB_Serial.setText(port);
    }
    c.ED_host.setText(remembered(kHostKey));
    const QByteArray tcpPort = remembered(kTcpPortKey);
    if (!tcpPort.isEmpty()) {
        c.ED_TCP.setText(tcpPort);
    }
    if (link == "tcp") {
        // Selecting it runs its click handler, as for the operator's click.
        c.RB_TCP.setChecked(true);
    }
}

// The link that has just worked, with what it took: the other link's fields keep the values
// that last worked for it, whatever was tried with them since.
void rememberConnection(TF_Connection& c, const GatewaySession& session) {
    if (!connectionMemory) {
        return;
    }
    const bool tcp = c.RB_TCP.checked();
    connectionMemory->setValue(QLatin1String(kLinkKey), QLatin1String(tcp ? "tcp" : "serial"));
    if (tcp) {
        connectionMemory->setValue(QLatin1String(kHostKey), fromCp949(c.ED_host.text()));
        connectionMemory->setValue(QLatin1String(kTcpPortKey), fromCp949(c.ED_TCP.text()));
    } else {
        connectionMemory->setValue(QLatin1String(kPortKey), fromCp949(session.serialPort()));
    }
    connectionMemory->sync();
}

}  // namespace

void setConnectionMemory(QSettings* settings) {
    connectionMemory = settings;
}

TF_Connection::TF_Connection(GatewaySession& session) : Form("F_Connection"), m_session(session) {
    buildDialog();
}

void TF_Connection::buildDialog() {
    setCaption("Connect");
    setBounds(0, 0, 319, 180);
    setFrame(Form::FixedDialog, Form::ScreenCentre, true);

    Panel1.setBounds(0, 0, 319, 139);
    Panel1.setAlign(Control::Align::Client);
    GroupBox1.setBounds(8, 5, 302, 54);
    RB_Serial.setBounds(9, 21, 57, 17);
    RB_Serial.setCaption("Serial");
    RB_Serial.setChecked(true);
    L_port.setBounds(103, 23, 19, 13);
    L_port.setCaption("Port");
    // Wide enough for a device path typed in.
    CB_Serial.setBounds(151, 18, 142, 21);
    // A device the system does not list (a pseudo terminal) can be typed in.
    CB_Serial.setEditable(true);
    CB_Serial.setText(m_session.serialPort());
    GroupBox2.setBounds(8, 63, 302, 75);
    RB_TCP.setBounds(9, 31, 73, 17);
    RB_TCP.setCaption("TCP/IP");
    L_Host.setBounds(101, 17, 22, 13);
    L_Host.setCaption("Host");
    ED_host.setBounds(151, 15, 142, 19);
    L_TCP_port.setBounds(100, 45, 42, 13);
    L_TCP_port.setCaption("TCP port");
    ED_TCP.setBounds(151, 42, 56, 19);
    ED_TCP.setText(QByteArray::number(GatewaySession::kDefaultTcpPort));
    for (Control* c : std::initializer_list<Control*>{&L_Host, &ED_host, &L_TCP_port, &ED_TCP}) {
        c->setEnabled(false);
    }
    ED_host.setColor({ColorHint::Light3D, 0});
    ED_TCP.setColor({ColorHint::Light3D, 0});
    Panel2.setBounds(0, 139, 319, 41);
    Panel2.setAlign(Control::Align::Bottom);
    // These labels fit their width to a translated text.
    for (Label* label : {&L_port, &L_Host, &L_TCP_port}) {
        label->setAutoSize(true);
    }
    BB_Connect.setBounds(154, 8, 75, 25);
    BB_Connect.setCaption("&OK");
    BB_Cancel.setBounds(234, 8, 75, 25);
    BB_Cancel.setCaption("&Cancel");
    BB_Connect.setAccelerator('O');
    BB_Cancel.setAccelerator('C');

    RB_Serial.OnClick = [this] { RB_SerialClick(); };
    RB_TCP.OnClick = [this] { RB_TCPClick(); };
    CB_Serial.OnChange = [this] { CB_SerialChange(); };
    BB_Connect.OnClick = [this] { BB_ConnectClick(); };
    BB_Cancel.OnClick = [this] { BB_CancelClick(); };
    setCancelButton(&BB_Cancel);
    // Enter in any field opens the link.
    setDefaultButtons({&BB_Connect});
    // The system is asked for its ports when the dialog shows (not before: the scan is slow),
    // so an adapter plugged in since the last show is listed.
    OnShow = [this] { refreshPortList(); };

    if (connectionMemory) {
        restoreLastConnection(*this, m_session);
    }
}

void TF_Connection::refreshPortList() {
    CB_Serial.setItems(SerialLink::availablePorts());
    CB_Serial.setText(m_session.serialPort());
}

void TF_Connection::RB_SerialClick() {
    showLinkChoice(false);
}

void TF_Connection::RB_TCPClick() {
    showLinkChoice(true);
}

void TF_Connection::showLinkChoice(bool tcp) {
    L_port.setEnabled(!tcp);
    CB_Serial.setEnabled(!tcp);
    (tcp ? RB_Serial : RB_TCP).setChecked(false);
    const ColorHint fieldColor{tcp ? ColorHint::Window : ColorHint::Light3D, 0};
    for (Edit* field : {&ED_host, &ED_TCP}) {
        field->setEnabled(tcp);
        field->setColor(fieldColor);
    }
    L_Host.setEnabled(tcp);
    L_TCP_port.setEnabled(tcp);
}

void TF_Connection::CB_SerialChange() {
    m_session.setSerialPort(CB_Serial.text());
}

void TF_Connection::BB_ConnectClick() {
    const TF_zorv_config_main& m = *F_zorv_config_main;
    if (RB_Serial.checked()) {
        if (m_session.connectSerial()) {
            rememberConnection(*this, m_session);
            close();
            F_Login->show();
        }
        return;
    }
    if (!RB_TCP.checked()) {
        return;
    }
    if (ED_host.text().isEmpty() || ED_TCP.text().isEmpty()) {
        messageBox(m.Msg_Input_Host, "Warning", MsgIcon::Warning);
        return;
    }
    // A host of numbers is an address, never a name to look up: 010.1.1.1 is refused here
    // rather than reported as a host that was not found.
    if (meantAsAddress(ED_host.text()) && !readDottedAddress(ED_host.text()).valid()) {
        messageBox(QByteArray(m.Msg_Bad_Address).replace("%1", L_Host.caption()), "Warning",
                   MsgIcon::Warning);
        return;
    }
    const std::optional<int> port = tcpPortOf(ED_TCP.text());
    if (!port) {
        messageBox(QByteArray(m.Msg_Bad_Port).replace("%1", L_TCP_port.caption()), "Warning",
                   MsgIcon::Warning);
        return;
    }
    // Cancel while waiting ends the wait: the operator is done with the dialog.
    const bool shown = visible();
    if (m_session.connectTcp(ED_host.text(), *port, [&] { return shown && !visible(); })) {
        rememberConnection(*this, m_session);
        close();
        F_Login->show();
    }
}

void TF_Connection::BB_CancelClick() {
    close();
}
