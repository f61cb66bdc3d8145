#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "link/U_login.h"
#include "platform/message_box.h"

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
    CB_Serial.setBounds(151, 18, 60, 21);
    CB_Serial.setItems(SerialPort::availablePorts());
    CB_Serial.setText(ComPort.port());
    GroupBox2.setBounds(8, 63, 302, 75);
    RB_TCP.setBounds(9, 31, 73, 17);
    RB_TCP.setCaption("TCP/IP");
    L_Host.setBounds(101, 17, 22, 13);
    L_Host.setCaption("Host");
    ED_host.setBounds(151, 15, 142, 19);
    L_TCP_port.setBounds(100, 45, 42, 13);
    L_TCP_port.setCaption("TCP port");
    ED_TCP.setBounds(151, 42, 56, 19);
    ED_TCP.setText(QByteArray::number(kDefaultTcpPort));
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

    RB_Serial.OnClick = [this] { RB_SerialClick(); };
    RB_TCP.OnClick = [this] { RB_TCPClick(); };
    CB_Serial.OnChange = [this] { CB_SerialChange(); };
    BB_Connect.OnClick = [this] { BB_ConnectClick(); };
    BB_Cancel.OnClick = [this] { BB_CancelClick(); };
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
    ComPort.setPort(CB_Serial.text());
}

void TF_Connection::BB_ConnectClick() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    if (RB_Serial.checked()) {
        ComPort.open();
        Link_Type = LinkSerial;
        if (Comport_Connected()) {
            close();
            F_Login->show();
        } else {
            messageBox(m.Msg_No_Equipment, "Error", MsgIcon::Error);
        }
        return;
    }
    if (!RB_TCP.checked()) {
        return;
    }
    bool numeric = false;
    const int port = ED_TCP.text().toInt(&numeric);
    // A number outside the TCP port range is refused like an empty field.
    if (ED_host.text().isEmpty() || ED_TCP.text().isEmpty() ||
        (numeric && (port < 1 || port > 65535))) {
        messageBox(m.Msg_Input_Host, "Warning", MsgIcon::Warning);
        return;
    }
    Link_Type = LinkTcp;
    ClientSocket.setAddress(ED_host.text());
    ClientSocket.setPort(numeric ? port : kDefaultTcpPort);
    ClientSocket.open();
    Delay(100);
    if (ClientSocket.active()) {
        close();
        F_Login->show();
    } else {
        messageBox(m.Msg_No_Host, "Error", MsgIcon::Error);
    }
}

void TF_Connection::BB_CancelClick() {
    close();
}
