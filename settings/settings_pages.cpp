#include <functional>

#include "settings/settings_pages.h"

#include "toolkit/placing.h"

namespace {

// Places a field for a dotted address, with the address mask and a fixed-width font that keeps the
// slots aligned.
void address(Edit& e, int left, int top, int width, int height) {
    e.setBounds(left, top, width, height);
    e.setAddressMask(true);
    e.setFont({FontHint::Monospace, 12, false, {}});
}

// Visits all descendants depth first, each parent before its children, but not the root itself.
void forEachControl(Control& root, const std::function<void(Control&)>& visit) {
    for (Control* child : root.children()) {
        visit(*child);
        forEachControl(*child, visit);
    }
}

}  // namespace

SettingsPages::SettingsPages(const char* formName) : Form(formName) {
    buildPages();
    // The rules are bound only after the pages are built. Bound earlier, they could react to
    // presets while later controls still lack their place and state.
    bindRules();
    SG_VoIP_Phone_number.setCell(0, 0, "Port");
    SG_VoIP_Phone_number.setCell(1, 0, "Type");
    SG_VoIP_Phone_number.setCell(2, 0, "Phone number");
}

void SettingsPages::buildPages() {
    place(Tab_PSTN, 0, 0, 502, 187, "PSTN");
    place(Tab_LAN, 0, 0, 502, 187, " LAN   ");
    place(Tab_PC, 0, 0, 502, 187, " PC");
    place(Tab_VoIP, 0, 0, 502, 187, " VoIP");
    place(Tab_Service, 0, 0, 502, 187, "Service");
    place(Tab_Auto_upgrade, 0, 0, 502, 187, " Auto Upgrade");
    place(Tab_Status_information, 0, 0, 502, 187, "Status Information");
    place(Tab_About, 0, 0, 502, 187, "About");
    PageControl1.setActivePage(&Tab_LAN);
    for (TabSheet* page : PageControl1.pages()) {
        forEachControl(*page, [](Control& c) { c.setFont({FontHint::SansSerif, 12, false, {}}); });
    }

    place(GB_PSTN, 50, 15, 405, 165, " PSTN ");
    place(L_Login_name, 29, 25, 101, 13, "Login name");
    place(ED_PSTN_login, 134, 23, 239, 19);
    place(L_PSTN_Password, 29, 47, 92, 13, "Password");
    place(ED_PSTN_password, 134, 44, 239, 19);
    ED_PSTN_password.setPassword(true);
    place(L_Dialing, 29, 69, 78, 13, "Dialing");
    place(Label11, 137, 69, 29, 13, "ATDT");
    place(ED_PSTN_dialing, 171, 65, 202, 19);
    place(L_Service_type, 29, 92, 105, 13, "Service type");
    place(RB_All_up, 133, 92, 100, 17, "All-up");
    place(RB_Dial_up, 213, 92, 100, 17, "Dial-up");
    RB_Dial_up.setChecked(true);
    place(GroupBox1, 11, 112, 383, 42, "");
    place(CB_Local_PC, 15, 14, 202, 17, "Local PC is attached via LAN.");
    place(RB_PSTN_DHCP, 232, 15, 76, 17, "DHCP");
    RB_PSTN_DHCP.setChecked(true);
    place(RB_PSTN_PPPoE, 296, 15, 76, 17, "PPPoE");

    place(RG_Network_type, 10, 11, 223, 118, " Network type ");
    RG_Network_type.setItems(
        {"Dynamic IP address using PPPoE", "Dynamic IP address using DHCP", "Fixed IP address"});
    RG_Network_type.initItemIndex(0);
    place(GB_Static_IP_address, 245, 11, 246, 117, " Fixed IP address ");
    GB_Static_IP_address.hide();
    place(L_IP_address, 13, 25, 116, 13, "IP address");
    address(ED_Static_IP_address, 122, 21, 112, 19);
    place(L_Netmask, 13, 46, 108, 13, "Netmask");
    address(ED_Static_Netmask, 122, 43, 112, 19);
    place(L_Default_router, 13, 67, 130, 13, "Default router");
    address(ED_Static_router, 122, 65, 112, 19);
    place(L_Primary_DNS_server, 13, 88, 158, 13, "Primary DNS server");
    address(ED_Static_DNS, 122, 87, 112, 19);
    place(GB_Common, 245, 137, 246, 43, "");
    place(CK_Cable_modem, 16, 16, 217, 17, "QoS");
    place(GB_DHCP, 245, 12, 246, 117, " Dynamic IP address using DHCP ");
    GB_DHCP.hide();
    place(Label10, 116, 53, 6, 13, "-");
    place(GB_PPPoE, 245, 11, 246, 118, " Dynamic IP address using PPPoE ");
    place(L_Login_ID, 17, 28, 95, 13, "Login ID");
    place(ED_PPPoE_ID, 120, 25, 111, 19);
    place(L_Password, 17, 55, 101, 13, "Password");
    place(ED_PPPoE_Password, 120, 51, 111, 19);
    ED_PPPoE_Password.setPassword(true);
    place(L_Primary_DNS_Server2, 17, 81, 147, 13, "Primary DNS server");
    address(ED_PPPoE_DNS, 120, 77, 111, 19);

    place(P_PC, 95, 6, 313, 169);
    place(RG_PC_Network, 16, 16, 281, 145, " Network type ");
    place(RB_DHCP, 56, 49, 225, 17, "DHCP");
    place(RB_PPPoE, 56, 82, 217, 17, "PPPoE");
    place(RB_IP, 56, 115, 217, 17, "Fixed IP ");

    place(RG_Protocol, 11, 11, 243, 45, " VoIP Protocol ");
    RG_Protocol.setItems({"H323", "SIP", "MGCP"});
    RG_Protocol.setColumns(3);
    RG_Protocol.initItemIndex(0);
    place(GB_SIP, 11, 62, 243, 118, " SIP ");
    place(L_SIP_username, 10, 22, 127, 13, "sip-username");
    place(ED_SIP_Username, 83, 20, 148, 19);
    place(L_SIP_password, 10, 42, 126, 13, "sip-password");
    place(ED_SIP_password, 83, 40, 148, 19);
    ED_SIP_password.setPassword(true);
    place(L_SIP_server_1, 10, 70, 146, 13, "sip-primary-server");
    address(ED_SIP_Server_1, 119, 66, 112, 19);
    place(L_SIP_server_2, 10, 89, 162, 13, "sip-secondary-server");
    address(ED_SIP_Server_2, 119, 86, 112, 19);
    place(GB_MGCP, 11, 62, 243, 118, " MGCP ");
    place(L_call_agent_1, 10, 30, 129, 13, "primary-call-agent");
    address(ED_MGCP_CallAgent_1, 120, 26, 111, 19);
    place(L_call_agent_2, 10, 49, 145, 13, "secondary-call-agent");
    address(ED_MGCP_CallAgent_2, 120, 47, 111, 19);
    place(GB_Gatekeeper, 11, 62, 243, 118, " Gatekeeper ");
    place(L_H323_ID, 10, 23, 96, 13, "H323 ID");
    place(ED_H323_ID, 69, 20, 162, 19);
    place(L_H323_Password, 10, 43, 102, 13, "Password");
    place(ED_GK_password, 69, 40, 162, 19);
    ED_GK_password.setPassword(true);
    place(L_Primary_GK_IP, 10, 70, 121, 13, "Primary GK IP");
    address(ED_Gatekeeper_IP, 119, 66, 112, 19);
    place(L_Secondary_GK_IP, 10, 89, 141, 13, "Secondary  GK IP");
    address(ED_Gatekeeper_IP2, 119, 86, 112, 19);
    place(GB_VoIP_Phone_number, 264, 11, 225, 120, " VoIP Phone number ");
    place(SG_VoIP_Phone_number, 16, 18, 193, 91);
    SG_VoIP_Phone_number.setFixed(2, 1);
    SG_VoIP_Phone_number.setColWidths({40, 40, 110});
    SG_VoIP_Phone_number.setRowHeight(17);
    SG_VoIP_Phone_number.setRowCount(2);
    SG_VoIP_Phone_number.setFixedColor(ColorHint::custom(rgb(214, 226, 248)));
    SG_VoIP_Phone_number.setColor({ColorHint::Window, 0});
    SG_VoIP_Phone_number.setEditableColumn(2);
    place(GB_Area_Number, 264, 138, 226, 42, " DDD Number ");
    place(L_Area_number, 11, 19, 110, 13, "Area number");
    place(ED_NUM, 97, 15, 112, 19);

    place(CB_Service_port, 24, 16, 457, 153, " Service port  ");
    struct ServiceRow {
        CheckBox& flag;
        const char* caption;
        int left, top, width;
        Edit& port;
        int portLeft, portTop;
    };
    const ServiceRow services[] = {
        {CK_service_ftp, "FTP", 32, 36, 63, ED_service_ftp, 131, 36},
        {CK_service_http, "HTTP", 32, 60, 63, ED_service_http, 131, 60},
        {CK_service_telnet, "Telnet", 32, 84, 63, ED_service_telnet, 131, 84},
        {CK_service_TFTP, "TFTP", 32, 109, 63, ED_service_TFTP, 131, 108},
        {CK_service_h323, "H323", 240, 36, 63, ED_service_h323, 339, 36},
        {CK_service_sip, "SIP", 240, 60, 63, ED_service_sip, 339, 60},
        {CK_service_SNMP, "SNMP", 240, 84, 89, ED_service_SNMP, 339, 84},
        {CK_service_zorv, "Zorv setup", 240, 108, 89, ED_service_zorv, 339, 108},
    };
    for (const ServiceRow& row : services) {
        place(row.flag, row.left, row.top, row.width, 17, row.caption);
        place(row.port, row.portLeft, row.portTop, 77, 19);
    }
    for (CheckBox* fixed : {&CK_service_h323, &CK_service_sip}) {
        fixed->setChecked(true);
        fixed->setEnabled(false);
    }
    for (Edit* fixed : {&ED_service_h323, &ED_service_sip}) {
        fixed->setEnabled(false);
        fixed->setColor({ColorHint::ButtonFace, 0});
    }

    place(GB_Auto_upgrade, 16, 14, 473, 163, " Automatic Upgrade of System Software (VANT) ");
    place(CK_auto_upgrade, 24, 31, 233, 17, "Automatic upgrade");
    place(CK_upgrade_complete_restart, 24, 138, 353, 17, "Automatic rebooting after loading");
    place(L_server_url, 50, 55, 92, 13, "Server URL");
    place(ED_server_URL, 112, 53, 329, 19);
    ED_server_URL.setText("http://");
    place(L_auto_ID, 112, 84, 76, 13, "Login ID");
    place(ED_auto_upgrade_ID, 176, 80, 121, 19);
    place(L_Option_1, 304, 82, 43, 13, "(optional)");
    place(L_auto_password, 112, 104, 82, 13, "Password");
    place(ED_auto_upgrade_password, 176, 101, 121, 19);
    ED_auto_upgrade_password.setPassword(true);
    place(L_Option_2, 304, 103, 43, 13, "(optional)");
    L_Option_1.setAutoSize(true);
    L_Option_2.setAutoSize(true);
    for (Control* c : std::initializer_list<Control*>{&L_server_url, &ED_server_URL, &L_auto_ID,
                                                      &ED_auto_upgrade_ID, &L_auto_password,
                                                      &ED_auto_upgrade_password}) {
        c->setEnabled(false);
    }

    place(M_State_Info, 12, 16, 481, 162);
    M_State_Info.setReadOnly(true);
    // It shows the last refresh, a few dozen lines; a gateway flooding it is cut here, so the
    // page's text stays small whatever the gateway sends.
    M_State_Info.setMaxLines(kStatusLines);
    M_State_Info.setColor(ColorHint::custom(rgb(0, 0, 0)));
    M_State_Info.setFont({FontHint::Terminal, 13, false, ColorHint::custom(rgb(255, 255, 255))});

    place(GB_About, 18, 16, 469, 162, " Software Infomation  ");
    place(L_Model_, 19, 32, 51, 13, "Model : ");
    place(L_model, 63, 32, 180, 12, "");
    place(L_Software_ver, 19, 53, 134, 13, "VANT Software Version : ");
    place(L_version, 157, 53, 117, 12, "");
    place(L_Zorv_setup_verion, 18, 72, 162, 13, "Zorv Setup Software Version :  ");
    place(L_Zorv_Version, 172, 72, 40, 13, "");
    L_Zorv_Version.setAutoSize(true);
    // The three values in one column after the longest caption, in any language.
    L_model.setFollows(&L_Model_);
    L_version.setFollows(&L_Software_ver);
    L_Zorv_Version.setFollows(&L_Zorv_setup_verion);
    for (Label* bold : {&L_model, &L_version, &L_Zorv_Version}) {
        bold->setFont({FontHint::SansSerif, 12, true, {}});
    }
    place(IMG_Maker_logo, 300, 28, 100, 25);
    place(L_Maker_name, 300, 62, 160, 13, "Zorv Networks");
    place(L_Maker_address_1, 300, 80, 160, 13, "Gateway Products Division");
    place(L_Maker_address_2, 300, 98, 160, 13, "Support: see your distributor");
    place(L_Maker_web, 300, 116, 160, 13, "www.example.com");
}

// The handlers hold a plain pointer to this object. The controls are its own members, so the
// handlers do not outlive it.
void SettingsPages::bindRules() {
    ED_Static_IP_address.OnExit = [this] { ED_Static_IP_addressExit(); };
    RG_Network_type.OnClick = [this] { RG_Network_typeClick(); };
    RB_DHCP.OnClick = [this] { RB_DHCPClick(); };
    RB_PPPoE.OnClick = [this] { RB_PPPoEClick(); };
    RB_IP.OnClick = [this] { RB_IPClick(); };
    CK_auto_upgrade.OnClick = [this] { CK_auto_upgradeClick(); };
    RG_Protocol.OnClick = [this] { RG_ProtocolClick(); };
    CB_Local_PC.OnClick = [this] { CB_Local_PCClick(); };
    RB_Dial_up.OnClick = [this] { RB_Dial_upClick(); };
    RB_All_up.OnClick = [this] { RB_All_upClick(); };
    RB_PSTN_DHCP.OnClick = [this] { RB_PSTN_DHCPClick(); };
    RB_PSTN_PPPoE.OnClick = [this] { RB_PSTN_PPPoEClick(); };
    SG_VoIP_Phone_number.OnDrawCell = [this](Canvas& canvas, int col, int row, const CellRect& rect,
                                             bool selected) {
        SG_VoIP_Phone_numberDrawCell(canvas, col, row, rect, selected);
    };
}
