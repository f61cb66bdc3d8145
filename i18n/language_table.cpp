/*
 * Ties each language key to the places on the windows that show its text, and supplies the lines
 * of the default language file. languageKeys builds the list from the live windows through four
 * small helpers, each of which fills in one kind of target. applyLanguageText then looks up a key
 * read from the file and calls assign on every target listed for it, so one line of the file can
 * change several controls. The key texts here and those on the left of the default lines have to
 * agree byte for byte, or the line has no effect.
 */
#include "i18n/language_table.h"

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "link/U_login.h"
#include "platform/text_codec.h"

// Puts the value into the first destination that is set, tried in the order caption, group, grid,
// message. The helpers below set just one pointer each, so the order decides nothing for their
// targets. A target with every pointer null does nothing. The method is const because it changes
// what the pointers lead to, not the target itself.
void LanguageTarget::assign(const QByteArray& value) const {
    if (caption) {
        caption->setCaption(value);
    } else if (group) {
        // The item index is used as it was given, so it has to name an item the group really has.
        group->setItem(item, value);
    } else if (grid) {
        // Row 0 is the heading row of the grid; the column alone tells which heading is meant.
        grid->setCell(column, 0, value);
    } else if (message) {
        *message = value;
    }
}

namespace {

// The initializers here and in the next three helpers go by position: caption, group, item, grid,
// column, message. If a field of LanguageTarget is added or moved, all four must follow. The
// target keeps the address of the control, not a copy, so it is good only as long as the window
// that holds the control.
LanguageTarget cap(Control& c) {
    return {&c, nullptr, -1, nullptr, -1, nullptr};
}
// Names one choice inside a radio group. The group's own title is a caption and goes through cap
// instead: "Network type" uses cap on RG_Network_type, while "Fixed IP address" uses item 2 of the
// same group.
LanguageTarget item(RadioGroup& g, int i) {
    return {nullptr, &g, i, nullptr, -1, nullptr};
}
// Names a column heading of a grid, with columns counted from 0: "Port" is column 0 of the phone
// number grid, "Type" column 1 and "Phone number" column 2.
LanguageTarget heading(StringGrid& g, int column) {
    return {nullptr, nullptr, -1, &g, column, nullptr};
}
// Points at a message text held by the main window. Nothing on screen changes when it is assigned;
// the new text is there for the next use of that message.
LanguageTarget msg(QByteArray& text) {
    return {nullptr, nullptr, -1, nullptr, -1, &text};
}

}  // namespace

// Builds the list anew at each call from the three window pointers, which are followed without a
// check, so the main, connection and login windows must all exist. The targets hold raw addresses
// into those windows; use the list at once and don't keep it past the life of a window.
QList<LanguageKey> languageKeys() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    TF_Connection& c = *F_Connection;
    TF_Login& l = *F_Login;
    // Each key stands here once with all its targets, because applyLanguageText stops at the first
    // entry that matches; a second entry for the same key would never be reached. To give a text
    // to one more control, add a target to the existing entry. "Password", for example, has five:
    // one on the login window and four on the main window. The comparison is exact, so "Automatic
    // upgrade" does not catch "Automatic upgrade of system software".
    return {
        {"OK", {cap(c.BB_Connect), cap(l.BB_OK)}},
        {"Cancel", {cap(c.BB_Cancel), cap(l.BB_Cancel)}},
        {"Connect", {cap(m.BB_Connect)}},
        {"Disconnect", {cap(m.BB_Disconnect)}},
        {"Save", {cap(m.BB_Save)}},
        {"Restart", {cap(m.BB_Restart)}},
        {"Exit", {cap(m.BB_Exit)}},
        {"Port", {cap(c.L_port), heading(m.SG_VoIP_Phone_number, 0)}},
        {"Host", {cap(c.L_Host)}},
        {"TCP port", {cap(c.L_TCP_port)}},
        {"Login ID", {cap(l.L_Login_ID), cap(m.L_Login_ID), cap(m.L_auto_ID)}},
        {"Password",
         {cap(l.L_Password), cap(m.L_PSTN_Password), cap(m.L_Password), cap(m.L_H323_Password),
          cap(m.L_auto_password)}},
        {"LAN", {cap(m.Tab_LAN)}},
        {"PSTN", {cap(m.Tab_PSTN), cap(m.GB_PSTN)}},
        {"PC", {cap(m.Tab_PC)}},
        {"VoIP", {cap(m.Tab_VoIP)}},
        {"Service", {cap(m.Tab_Service)}},
        {"Auto Upgrade", {cap(m.Tab_Auto_upgrade)}},
        {"Status Information", {cap(m.Tab_Status_information)}},
        {"About", {cap(m.Tab_About)}},
        {"Network type", {cap(m.RG_Network_type), cap(m.RG_PC_Network)}},
        {"Dynamic IP address using PPPoE", {item(m.RG_Network_type, 0), cap(m.GB_PPPoE)}},
        {"Dynamic IP address using DHCP", {item(m.RG_Network_type, 1), cap(m.GB_DHCP)}},
        {"Fixed IP address", {item(m.RG_Network_type, 2), cap(m.GB_Static_IP_address)}},
        {"IP address", {cap(m.L_IP_address)}},
        {"Netmask", {cap(m.L_Netmask)}},
        {"Default router", {cap(m.L_Default_router)}},
        {"Primary DNS server", {cap(m.L_Primary_DNS_server), cap(m.L_Primary_DNS_Server2)}},
        {"QoS", {cap(m.CK_Cable_modem)}},
        {"DHCP", {cap(m.RB_DHCP), cap(m.RB_PSTN_DHCP)}},
        {"PPPoE", {cap(m.RB_PPPoE), cap(m.RB_PSTN_PPPoE)}},
        {"Fixed IP", {cap(m.RB_IP)}},
        {"Login name", {cap(m.L_Login_name)}},
        {"Dialing", {cap(m.L_Dialing)}},
        {"Service type", {cap(m.L_Service_type)}},
        {"All-up", {cap(m.RB_All_up)}},
        {"Dial-up", {cap(m.RB_Dial_up)}},
        {"Local PC is attached via LAN", {cap(m.CB_Local_PC)}},
        {"Gatekeeper", {cap(m.GB_Gatekeeper)}},
        {"H323_ID", {cap(m.L_H323_ID)}},
        {"Primary GK IP", {cap(m.L_Primary_GK_IP)}},
        {"Secondary GK IP", {cap(m.L_Secondary_GK_IP)}},
        {"Area number", {cap(m.L_Area_number), cap(m.GB_Area_Number)}},
        {"VoIP phone number", {cap(m.GB_VoIP_Phone_number)}},
        {"Type", {heading(m.SG_VoIP_Phone_number, 1)}},
        {"Phone number", {heading(m.SG_VoIP_Phone_number, 2)}},
        {"VoIP Protocol", {cap(m.RG_Protocol)}},
        {"primary-call-agent", {cap(m.L_call_agent_1)}},
        {"secondary-call-agent", {cap(m.L_call_agent_2)}},
        {"sip-username", {cap(m.L_SIP_username)}},
        {"sip-password", {cap(m.L_SIP_password)}},
        {"sip-primary-server", {cap(m.L_SIP_server_1)}},
        {"sip-secondary-server", {cap(m.L_SIP_server_2)}},
        {"Service port", {cap(m.CB_Service_port)}},
        {"Automatic upgrade of system software", {cap(m.GB_Auto_upgrade)}},
        {"Automatic upgrade", {cap(m.CK_auto_upgrade)}},
        {"Server URL", {cap(m.L_server_url)}},
        {"Automatic rebooting after loading", {cap(m.CK_upgrade_complete_restart)}},
        {"Optional", {cap(m.L_Option_1), cap(m.L_Option_2)}},
        {"Software information", {cap(m.GB_About)}},
        {"Model", {cap(m.L_Model_)}},
        {"VANT software version", {cap(m.L_Software_ver)}},
        {"Zorv setup software version", {cap(m.L_Zorv_setup_verion)}},
        {"Do you want to end connection?", {msg(m.Msg_End_Connection)}},
        {"Would you like to restart?", {msg(m.Msg_Restart)}},
        {"Would you like to close this program?", {msg(m.Msg_Close_Program)}},
        {"Can not connect in equipment", {msg(m.Msg_No_Equipment)}},
        {"Input the name of host", {msg(m.Msg_Input_Host)}},
        {"Can not connect to host", {msg(m.Msg_No_Host)}},
        {"Id or password is not correct", {msg(m.Msg_Bad_Login)}},
        {"Save was complete", {msg(m.Msg_Save_Complete)}},
        {"Please restart, if you want to apply to a modification", {msg(m.Msg_Restart_To_Apply)}},
        {"Please setup DNS contents", {msg(m.Msg_Setup_DNS)}},
        {"Please setup VoIP contents", {msg(m.Msg_Setup_VoIP)}},
        {"Please setup PPPoE contents", {msg(m.Msg_Setup_PPPoE)}},
        {"Please setup static IP contents", {msg(m.Msg_Setup_Static_IP)}},
        {"Please fill out all contents", {msg(m.Msg_Fill_All)}},
        {"Please setup PSTN contents", {msg(m.Msg_Setup_PSTN)}},
        // The utility's own safeguards; the default file leaves them in English.
        {"Connection lost", {msg(m.Msg_Link_Lost)}},
        {"Gateway not answering", {msg(m.Msg_Gateway_Silent)}},
        {"Save doubtful", {msg(m.Msg_Save_Doubtful)}},
        {"Save outcome unknown", {msg(m.Msg_Save_Unknown)}},
        {"Imported mask kept", {msg(m.Msg_Import_Mask_Kept)}},
        {"Imported mask refused", {msg(m.Msg_Import_Mask_Refused)}},
        {"Imported more lines", {msg(m.Msg_Import_More_Lines)}},
        {"Reading settings", {msg(m.Msg_Read_Progress)}},
        {"Value with blanks", {msg(m.Msg_Bad_Value)}},
        {"Port out of range", {msg(m.Msg_Bad_Port)}},
        {"Address out of range", {msg(m.Msg_Bad_Address)}},
        {"Value needed", {msg(m.Msg_Missing_Value)}},
        {"Export", {cap(m.export1)}},
        {"Import", {cap(m.import1)}},
        {"Read first", {msg(m.Msg_Read_First)}},
        {"Imported changes", {msg(m.Msg_Import_Changes)}},
        {"Imported nothing new", {msg(m.Msg_Import_Same)}},
        {"Import refused", {msg(m.Msg_Import_Refused)}},
    };
}

// Returns the lines without line ends; Language_Convert adds CR LF as it writes them. Headings
// such as "# Button" and the empty lines hold no equals sign, so they are passed over when the
// file is read back. The left side of a line is the key and the right side the text shown, which
// may differ even where both are English: "LAN = WAN" labels the LAN tab "WAN".
QList<QByteArray> defaultLanguageFile() {
    static const char* const lines[] = {
        "# Button",
        "OK = 확인",
        "Cancel = 취소",
        "Connect = 접속",
        "Disconnect = 끊기",
        "Save = 저장",
        "Restart = 재시작",
        "Exit = 종료",
        "",
        "# connect",
        "Port = 포트",
        "Host = 호스트",
        "TCP port = TCP 포트",
        "",
        "# login",
        "Login ID = 로그인명",
        "Password = 비밀번호",
        "",
        "# Main menu TAB",
        "LAN = WAN",
        "PSTN = PSTN",
        "PC = PC",
        "VoIP = VoIP",
        "Service = 서비스",
        "Auto Upgrade = 자동 업그레이드",
        "Status Information = 상태정보",
        "About = 정보",
        "",
        "# WAN",
        "Network type = 네트워크 선택",
        "Dynamic IP address using PPPoE = PPPoE를 사용하는 동적 IP주소",
        "Dynamic IP address using DHCP = DHCP를 사용하는 동적 IP주소",
        "Fixed IP address = 고정 IP 주소",
        "IP address = IP 주소",
        "Netmask = 네트워크 마스크",
        "Default router = 디폴트라우터",
        "Primary DNS server = 도메인 네임 서버",
        "QoS = QoS (음성 우선 설정)",
        "",
        "# PSTN",
        "Login name = 로그인명",
        "Dialing = 전화번호",
        "Service type = 서비스 선택",
        "All-up = All-up",
        "Dial-up = Dial-up",
        "Local PC is attached via LAN = LAN을 통한 공유기능",
        "",
        "# PC",
        "DHCP = DHCP 방식",
        "PPPoE = PPPoE 방식",
        "Fixed IP = 고정 IP 방식",
        "",
        "# VoIP",
        "Gatekeeper = 게이트키퍼(GK)설정",
        "H323_ID = H323 ID",
        "Primary GK IP = 기본 GK",
        "Secondary GK IP = 보조 GK",
        "Area number = 지역번호",
        "VoIP phone number = VoIP 전화번호 설정",
        "Type = 타잎",
        "Phone number = 전화번호",
        "VoIP Protocol = VoIP 프로토콜",
        "primary-call-agent = 기본 call-agent",
        "secondary-call-agent = 보조 call-agent",
        "sip-username = SIP 사용자",
        "sip-password = SIP 비밀번호",
        "sip-primary-server = SIP 기본 서버",
        "sip-secondary-server = SIP 보조 서버",
        "",
        "# Service",
        "Service port = 서비스 및 포트 설정",
        "",
        "# Auto-upgrade",
        "Automatic upgrade of system software = VANT 소프트웨어 자동 업그레이드 설정",
        "Automatic upgrade = 자동업그레이드 기능",
        "Server URL = 서버 URL",
        "Automatic rebooting after loading = 업그레이드 완료 후 자동 재시작",
        "Optional = 선택",
        "",
        "# About",
        "Software information = 소프트웨어 정보",
        "Model = 모델명 :",
        "VANT software version = VANT 소프트웨어 버전 :",
        "Zorv setup software version = Zorv setup 소프트웨어 버전 :",
        "",
        "# messagebox",
        "Do you want to end connection? = 접속을 종료 하시겠습니까?",
        "Would you like to restart? = 재시작 하시겠습니까?",
        "Would you like to close this program? = 프로그램을 종료 하시겠습니까?",
        "Can not connect in equipment = 장비에 접속 할 수 없습니다.",
        "Input the name of host = 호스트명을 입력 해 주세요.",
        "Can not connect to host = 호스트에 연결 할 수 없습니다.",
        "Id or password is not correct = 아이디 또는 비밀번호가 다릅니다.",
        "Save was complete = 저장이 완료되었습니다.",
        // clang-format off
        "Please restart, if you want to apply to a modification = 수정된 사항을 적용하시려면 재시작 하십시오.",
        // clang-format on
        "Please setup DNS contents = 도메인 네임서버 항목을 설정 하십시오.",
        "Please setup VoIP contents = VoIP 항목을 설정 하십시오.",
        "Please setup PPPoE contents = PPPoE 항목을 설정 하십시오.",
        "Please setup static IP contents = 고정 IP 항목을 설정 하십시오.",
        "Please fill out all contents = 항목을 모두 입력 하십시오.",
        "Please setup PSTN contents = PSTN 항목을 설정 하십시오.",
        "",
    };
    // The list is built at each call, so a caller may change its copy freely.
    QList<QByteArray> out;
    for (const char* line : lines) {
        // Whole lines go through the conversion, keys included. The keys are plain ASCII, which
        // CP949 leaves as it is, so they still match the literals in languageKeys after the file
        // is read.
        out.append(cp949(line));
    }
    return out;
}
