#pragma once

#include <QObject>

#include "toolkit/controls.h"

// The settings model: the main window's pages as controls, with the option rules that tie
// them together. The window shows them; a gateway session reads into them and saves from
// them; zorv-cli holds them without any window.
class SettingsPages : public Form {
    Q_OBJECT
public:
    // The controls below have default initialisers, so they all exist before the constructor body
    // starts. Code called from that body may therefore touch a control on any page, whatever its
    // place in the class.
    explicit SettingsPages(const char* formName = "F_zorv_config_main");

    // Root of the tree, and first because the tab sheets take its address. It receives this while
    // the object is still being built: the Form base is complete by then, the members below are
    // not.
    PageControl PageControl1{this, "PageControl1"};

    // Page PSTN.
    TabSheet Tab_PSTN{&PageControl1, "Tab_PSTN"};
    // A new control belongs below its container and above its own children. If a child were
    // declared first, its initialiser would pass the address of a container that is not
    // constructed yet.
    GroupBox GB_PSTN{&Tab_PSTN, "GB_PSTN"};
    Label L_Login_name{&GB_PSTN, "L_Login_name"};
    Edit ED_PSTN_login{&GB_PSTN, "ED_PSTN_login"};
    Label L_PSTN_Password{&GB_PSTN, "L_PSTN_Password"};
    Edit ED_PSTN_password{&GB_PSTN, "ED_PSTN_password"};
    Label L_Dialing{&GB_PSTN, "L_Dialing"};
    Label Label11{&GB_PSTN, "Label11"};
    Edit ED_PSTN_dialing{&GB_PSTN, "ED_PSTN_dialing"};
    Label L_Service_type{&GB_PSTN, "L_Service_type"};
    RadioButton RB_All_up{&GB_PSTN, "RB_All_up"};
    RadioButton RB_Dial_up{&GB_PSTN, "RB_Dial_up"};
    // A box inside GB_PSTN, which gives the DHCP and PPPoE buttons below another parent than
    // RB_All_up and RB_Dial_up. The service type and the local PC's mode are thus two separate
    // choices on one page.
    GroupBox GroupBox1{&GB_PSTN, "GroupBox1"};
    CheckBox CB_Local_PC{&GroupBox1, "CB_Local_PC"};
    RadioButton RB_PSTN_DHCP{&GroupBox1, "RB_PSTN_DHCP"};
    RadioButton RB_PSTN_PPPoE{&GroupBox1, "RB_PSTN_PPPoE"};

    // Page LAN (the gateway's WAN side).
    TabSheet Tab_LAN{&PageControl1, "Tab_LAN"};
    RadioGroup RG_Network_type{&Tab_LAN, "RG_Network_type"};
    GroupBox GB_Static_IP_address{&Tab_LAN, "GB_Static_IP_address"};
    Label L_IP_address{&GB_Static_IP_address, "L_IP_address"};
    Edit ED_Static_IP_address{&GB_Static_IP_address, "ED_Static_IP_address"};
    Label L_Netmask{&GB_Static_IP_address, "L_Netmask"};
    Edit ED_Static_Netmask{&GB_Static_IP_address, "ED_Static_Netmask"};
    Label L_Default_router{&GB_Static_IP_address, "L_Default_router"};
    Edit ED_Static_router{&GB_Static_IP_address, "ED_Static_router"};
    Label L_Primary_DNS_server{&GB_Static_IP_address, "L_Primary_DNS_server"};
    Edit ED_Static_DNS{&GB_Static_IP_address, "ED_Static_DNS"};
    GroupBox GB_Common{&Tab_LAN, "GB_Common"};
    CheckBox CK_Cable_modem{&GB_Common, "CK_Cable_modem"};
    GroupBox GB_DHCP{&Tab_LAN, "GB_DHCP"};
    Label Label10{&GB_DHCP, "Label10"};
    GroupBox GB_PPPoE{&Tab_LAN, "GB_PPPoE"};
    Label L_Login_ID{&GB_PPPoE, "L_Login_ID"};
    // The login tests write a text here and expect it to survive a refused login, as a sign that
    // the reset did not run.
    Edit ED_PPPoE_ID{&GB_PPPoE, "ED_PPPoE_ID"};
    Label L_Password{&GB_PPPoE, "L_Password"};
    Edit ED_PPPoE_Password{&GB_PPPoE, "ED_PPPoE_Password"};
    Label L_Primary_DNS_Server2{&GB_PPPoE, "L_Primary_DNS_Server2"};
    Edit ED_PPPoE_DNS{&GB_PPPoE, "ED_PPPoE_DNS"};

    // Page PC (how the local PC is attached).
    TabSheet Tab_PC{&PageControl1, "Tab_PC"};
    Panel P_PC{&Tab_PC, "P_PC", Panel::None};
    // RB_DHCP, RB_PPPoE and RB_IP are children of the panel, beside this group and not inside it.
    // Their state has to be set through the buttons themselves, which is what selectPcMode is for.
    RadioGroup RG_PC_Network{&P_PC, "RG_PC_Network"};
    RadioButton RB_DHCP{&P_PC, "RB_DHCP"};
    RadioButton RB_PPPoE{&P_PC, "RB_PPPoE"};
    RadioButton RB_IP{&P_PC, "RB_IP"};

    // Page VoIP.
    TabSheet Tab_VoIP{&PageControl1, "Tab_VoIP"};
    RadioGroup RG_Protocol{&Tab_VoIP, "RG_Protocol"};
    GroupBox GB_SIP{&Tab_VoIP, "GB_SIP"};
    Label L_SIP_username{&GB_SIP, "L_SIP_username"};
    Edit ED_SIP_Username{&GB_SIP, "ED_SIP_Username"};
    Label L_SIP_password{&GB_SIP, "L_SIP_password"};
    Edit ED_SIP_password{&GB_SIP, "ED_SIP_password"};
    Label L_SIP_server_1{&GB_SIP, "L_SIP_server_1"};
    Edit ED_SIP_Server_1{&GB_SIP, "ED_SIP_Server_1"};
    Label L_SIP_server_2{&GB_SIP, "L_SIP_server_2"};
    // An address field has its own empty value: after the reset at login it holds
    // Edit::kEmptyAddress, not an empty string. Code that tests whether an address was entered has
    // to compare with that constant.
    Edit ED_SIP_Server_2{&GB_SIP, "ED_SIP_Server_2"};
    GroupBox GB_MGCP{&Tab_VoIP, "GB_MGCP"};
    Label L_call_agent_1{&GB_MGCP, "L_call_agent_1"};
    Edit ED_MGCP_CallAgent_1{&GB_MGCP, "ED_MGCP_CallAgent_1"};
    Label L_call_agent_2{&GB_MGCP, "L_call_agent_2"};
    Edit ED_MGCP_CallAgent_2{&GB_MGCP, "ED_MGCP_CallAgent_2"};
    GroupBox GB_Gatekeeper{&Tab_VoIP, "GB_Gatekeeper"};
    Label L_H323_ID{&GB_Gatekeeper, "L_H323_ID"};
    Edit ED_H323_ID{&GB_Gatekeeper, "ED_H323_ID"};
    Label L_H323_Password{&GB_Gatekeeper, "L_H323_Password"};
    Edit ED_GK_password{&GB_Gatekeeper, "ED_GK_password"};
    Label L_Primary_GK_IP{&GB_Gatekeeper, "L_Primary_GK_IP"};
    Edit ED_Gatekeeper_IP{&GB_Gatekeeper, "ED_Gatekeeper_IP"};
    Label L_Secondary_GK_IP{&GB_Gatekeeper, "L_Secondary_GK_IP"};
    Edit ED_Gatekeeper_IP2{&GB_Gatekeeper, "ED_Gatekeeper_IP2"};
    GroupBox GB_VoIP_Phone_number{&Tab_VoIP, "GB_VoIP_Phone_number"};
    // The login reset brings the grid back to two rows whatever a previous read left in it; a grid
    // of four rows, for example, has two afterwards.
    StringGrid SG_VoIP_Phone_number{&GB_VoIP_Phone_number, "SG_VoIP_Phone_number", 3};
    GroupBox GB_Area_Number{&Tab_VoIP, "GB_Area_Number"};
    Label L_Area_number{&GB_Area_Number, "L_Area_number"};
    Edit ED_NUM{&GB_Area_Number, "ED_NUM"};

    // Page Service.
    TabSheet Tab_Service{&PageControl1, "Tab_Service"};
    // A group box, although CB_ marks a check box in CB_Local_PC. It holds eight pairs, each a
    // check box followed by the edit field of the same service, and a new service needs both
    // halves.
    GroupBox CB_Service_port{&Tab_Service, "CB_Service_port"};
    CheckBox CK_service_ftp{&CB_Service_port, "CK_service_ftp"};
    Edit ED_service_ftp{&CB_Service_port, "ED_service_ftp"};
    CheckBox CK_service_http{&CB_Service_port, "CK_service_http"};
    Edit ED_service_http{&CB_Service_port, "ED_service_http"};
    CheckBox CK_service_telnet{&CB_Service_port, "CK_service_telnet"};
    Edit ED_service_telnet{&CB_Service_port, "ED_service_telnet"};
    CheckBox CK_service_TFTP{&CB_Service_port, "CK_service_TFTP"};
    Edit ED_service_TFTP{&CB_Service_port, "ED_service_TFTP"};
    CheckBox CK_service_h323{&CB_Service_port, "CK_service_h323"};
    Edit ED_service_h323{&CB_Service_port, "ED_service_h323"};
    CheckBox CK_service_sip{&CB_Service_port, "CK_service_sip"};
    Edit ED_service_sip{&CB_Service_port, "ED_service_sip"};
    CheckBox CK_service_SNMP{&CB_Service_port, "CK_service_SNMP"};
    Edit ED_service_SNMP{&CB_Service_port, "ED_service_SNMP"};
    CheckBox CK_service_zorv{&CB_Service_port, "CK_service_zorv"};
    Edit ED_service_zorv{&CB_Service_port, "ED_service_zorv"};

    // Page Auto Upgrade.
    TabSheet Tab_Auto_upgrade{&PageControl1, "Tab_Auto_upgrade"};
    GroupBox GB_Auto_upgrade{&Tab_Auto_upgrade, "GB_Auto_upgrade"};
    CheckBox CK_auto_upgrade{&GB_Auto_upgrade, "CK_auto_upgrade"};
    Label L_server_url{&GB_Auto_upgrade, "L_server_url"};
    Edit ED_server_URL{&GB_Auto_upgrade, "ED_server_URL"};
    Label L_auto_ID{&GB_Auto_upgrade, "L_auto_ID"};
    Edit ED_auto_upgrade_ID{&GB_Auto_upgrade, "ED_auto_upgrade_ID"};
    Label L_Option_1{&GB_Auto_upgrade, "L_Option_1"};
    Label L_auto_password{&GB_Auto_upgrade, "L_auto_password"};
    Edit ED_auto_upgrade_password{&GB_Auto_upgrade, "ED_auto_upgrade_password"};
    Label L_Option_2{&GB_Auto_upgrade, "L_Option_2"};
    CheckBox CK_upgrade_complete_restart{&GB_Auto_upgrade, "CK_upgrade_complete_restart"};

    // Page Status Information. The status text keeps at most kStatusLines lines.
    static constexpr int kStatusLines = 2000;
    // Page Status Information.
    TabSheet Tab_Status_information{&PageControl1, "Tab_Status_information"};
    // Emptied together with the fields when a login is sent, so status lines of an earlier session
    // do not mix with those of the next one.
    Memo M_State_Info{&Tab_Status_information, "M_State_Info"};

    // Page About.
    TabSheet Tab_About{&PageControl1, "Tab_About"};
    GroupBox GB_About{&Tab_About, "GB_About"};
    // Differs from L_model on the next line by a capital letter and a trailing underscore. They
    // are two separate labels, so check which of them a change is meant for.
    Label L_Model_{&GB_About, "L_Model_"};
    Label L_model{&GB_About, "L_model"};
    Label L_Software_ver{&GB_About, "L_Software_ver"};
    Label L_version{&GB_About, "L_version"};
    Label L_Zorv_setup_verion{&GB_About, "L_Zorv_setup_verion"};
    Label L_Zorv_Version{&GB_About, "L_Zorv_Version"};
    Label L_Maker_name{&GB_About, "L_Maker_name"};
    Label L_Maker_address_1{&GB_About, "L_Maker_address_1"};
    Label L_Maker_address_2{&GB_About, "L_Maker_address_2"};
    Label L_Maker_web{&GB_About, "L_Maker_web"};
    Image IMG_Maker_logo{&GB_About, "IMG_Maker_logo", "maker-logo"};

    // Option rules.
    void RG_Network_typeClick();
    // The handlers are public and take no arguments, so other code can apply a rule directly,
    // without a click on the control.
    void RB_DHCPClick();
    void RB_PPPoEClick();
    void RB_IPClick();
    void CK_auto_upgradeClick();
    void RG_ProtocolClick();
    void CB_Local_PCClick();
    void RB_Dial_upClick();
    void RB_All_upClick();
    void RB_PSTN_DHCPClick();
    void RB_PSTN_PPPoEClick();
    bool IP_Add_Check(const QByteArray& address);
    // Hands back a new array and takes the address by const reference, so the caller's text stays
    // as it was until the caller stores the result.
    QByteArray Get_GW_IP(const QByteArray& address, int dots);
    void ED_Static_IP_addressExit();
    // Selects the PC page's modes in the order DHCP, PPPoE, fixed IP, as every rule and the
    // reader do.
    void selectPcMode(bool dhcp, bool pppoe, bool ip);
    // Phone grid painter.
    void SG_VoIP_Phone_numberDrawCell(Canvas& canvas, int ACol, int ARow, const CellRect& Rect,
                                      bool selected);

    // What a read from the gateway (or of a script) resets first: the fields a connect
    // empties, and the phone grid with every text field.
    void ClearData();
    // Has to run before the first value of a read is stored, since it would wipe whatever the read
    // had already filled in.
    void clearForRead();

signals:
    // A line for the debug console.
    void traceLine(const QByteArray& line);

private:
    // Places, captions and start states of every page, and the binding of the rules to
    // their controls.
    void buildPages();
    // The bound controls are members of this object, so handlers stored in them and pointing back
    // here are destroyed along with it.
    void bindRules();
};
