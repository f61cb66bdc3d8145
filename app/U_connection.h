#pragma once

#include "toolkit/controls.h"

class GatewaySession;

// The connection dialog: the choice of link and its handlers. The link itself belongs to the
// main window's gateway session.
class TF_Connection : public Form {
    Q_OBJECT
public:
    explicit TF_Connection(GatewaySession& session);

    // The dialog.
    Panel Panel1{this, "Panel1", Panel::None};
    GroupBox GroupBox1{&Panel1, "GroupBox1"};
    RadioButton RB_Serial{&GroupBox1, "RB_Serial"};
    Label L_port{&GroupBox1, "L_port"};
    ComboBox CB_Serial{&GroupBox1, "CB_Serial"};
    GroupBox GroupBox2{&Panel1, "GroupBox2"};
    RadioButton RB_TCP{&GroupBox2, "RB_TCP"};
    Label L_Host{&GroupBox2, "L_Host"};
    Edit ED_host{&GroupBox2, "ED_host"};
    Label L_TCP_port{&GroupBox2, "L_TCP_port"};
    Edit ED_TCP{&GroupBox2, "ED_TCP"};
    Panel Panel2{this, "Panel2"};
    Button BB_Connect{&Panel2, "BB_Connect"};
    Button BB_Cancel{&Panel2, "BB_Cancel"};

    void RB_SerialClick();
    void RB_TCPClick();
    void CB_SerialChange();
    void BB_ConnectClick();
    void BB_CancelClick();
    // Lists the serial ports the system has now; the chosen one stays.
    void refreshPortList();

private:
    void buildDialog();
    // Enables the fields of the chosen link and greys those of the other.
    void showLinkChoice(bool tcp);

    GatewaySession& m_session;
};

extern TF_Connection* F_Connection;
