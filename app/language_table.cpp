/*
 * Ties each key of the language file to the places in the windows where its text is shown, and
 * puts texts there. languageKeys builds the table of pointers to captions, option items, grid
 * headings and message texts, and LanguageTarget::assign writes through whichever pointer is set.
 * Language_Convert calls applyKoreanDefaults when the file names Korean or no language, and then
 * has applyLanguageText walk the same table for each line of the file. That order matters: the
 * file's own texts must come last to win over the defaults.
 */
#include "app/language_table.h"

#include "app/U_connection.h"
#include "app/U_debug.h"
#include "app/U_login.h"
#include "app/U_zorv_config_main.h"
#include "i18n/language_texts.h"
#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"

// The first pointer that is set decides where the text goes, and the others are not looked at, so
// a target stands for one place only. A key shown in several places needs one target for each.
// With no pointer set, the call does nothing.
void LanguageTarget::assign(const QByteArray& value) const {
    if (caption) {
        caption->setCaption(value);
    } else if (group) {
        // The text replaces the option at the index item, not the caption of the group; a group's
        // own caption goes through cap.
        group->setItem(item, value);
    } else if (grid) {
        // Row 0 is the heading row. The phone numbers that the edit history records start at row
        // 1, so changing a heading leaves them alone.
        grid->setCell(column, 0, value);
    } else if (message) {
        *message = value;
    }
}

namespace {

// The helpers fill the target by position: caption, group, item index, grid, column, message. Each
// sets one pointer and leaves the rest null, with -1 for an index that does not apply. A field
// added or moved in LanguageTarget has to be followed in all four.
LanguageTarget cap(Control& c) {
    return {&c, nullptr, -1, nullptr, -1, nullptr};
}
// The index is the option's place within its group, counted from 0. If the options of the group
// are reordered, the indexes in the table must follow, or a text lands on the wrong option.
LanguageTarget item(RadioGroup& g, int i) {
    return {nullptr, &g, i, nullptr, -1, nullptr};
}
LanguageTarget heading(StringGrid& g, int column) {
    return {nullptr, nullptr, -1, &g, column, nullptr};
}
// Keeps the address of the text, not a copy, so assigning changes the message that the windows
// later show. It must be given a variable that outlives the table, not a temporary.
LanguageTarget msg(QByteArray& text) {
    return {nullptr, nullptr, -1, nullptr, -1, &text};
}

}  // namespace

// Builds the whole table anew at each call, with pointers into the live windows. The main,
// connection, login and debug windows must therefore all exist before the call, and the result
// must not be used after one of them is gone. Callers that go through many lines fetch it once
// before their loop, as applyLanguageText does.
QList<LanguageKey> languageKeys() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    TF_Connection& c = *F_Connection;
    TF_Login& l = *F_Login;
    TF_Debug& d = *F_Debug;
    // The texts shared by the toolkit live outside the windows, in one object that is changed in
    // place through this reference.
    UiTexts& ui = uiTexts();
    // Each entry holds the key, its targets and, for some, a third list of added targets. A line
    // of the file sets both lists; they differ only in applyKoreanDefaults. So "Port=P" puts P on
    // the caption in the connection window and on the heading of column 0 of the phone grid. Keys
    // must match exactly, upper and lower case included, and the search stops at the first match,
    // so a second entry with the same key would never be reached. A key cannot contain "=", since
    // a line is split at its first one.
    return {
        {"OK", {cap(c.BB_Connect), cap(l.BB_OK)}, {msg(ui.ok)}},
        {"Cancel", {cap(c.BB_Cancel), cap(l.BB_Cancel)}, {msg(ui.cancel)}},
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
        // The utility's own additions; the default file does not list them.
        {"Yes", {msg(ui.yes)}},
        {"No", {msg(ui.no)}},
        {"Main window title", {cap(m)}},
        {"Connect window title", {cap(c)}},
        {"Login window title", {cap(l)}},
        {"Debug window title", {cap(d)}},
        {"Serial", {cap(c.RB_Serial)}},
        {"TCP/IP", {cap(c.RB_TCP)}},
        {"Cover text", {msg(m.Msg_Cover_Text)}},
        {"Not logged in", {msg(m.Msg_Not_Logged_In)}},
        {"Export", {cap(m.export1)}},
        {"Import", {cap(m.import1)}},
        {"Clear", {cap(d.Button1)}},
        {"Show argv", {cap(d.Button3)}},
        {"Maker division", {cap(m.L_Maker_address_1)}},
        {"Maker support", {cap(m.L_Maker_address_2)}},
        {"Error", {msg(ui.error)}},
        {"Warning", {msg(ui.warning)}},
        {"Confirm", {msg(ui.confirm)}},
        {"Information", {msg(ui.information)}},
        {"Host not found", {msg(m.Msg_Host_Not_Found)}},
        {"Connection refused", {msg(m.Msg_Host_Refused)}},
        {"No answer", {msg(m.Msg_Host_Silent)}},
        {"Name server silent", {msg(m.Msg_Resolver_Silent)}},
        {"Out of file descriptors", {msg(m.Msg_No_Descriptors)}},
        {"Serial device missing", {msg(m.Msg_Serial_Missing)}},
        {"Serial permission denied", {msg(m.Msg_Serial_Denied)}},
        {"Serial device failed", {msg(m.Msg_Serial_Failed)}},
        {"No gateway on serial line", {msg(m.Msg_No_Gateway_Serial)}},
        {"Reading settings", {msg(m.Msg_Read_Progress)}},
        {"Restarting", {msg(m.Msg_Restarting)}},
        {"Connection lost", {msg(m.Msg_Link_Lost)}},
        {"Refused model", {msg(m.Msg_Refused_Model)}},
        {"Gateway not answering", {msg(m.Msg_Gateway_Silent)}},
        {"Gateway line too long", {msg(m.Msg_Line_Flood)}},
        {"Save doubtful", {msg(m.Msg_Save_Doubtful)}},
        {"Save outcome unknown", {msg(m.Msg_Save_Unknown)}},
        {"Imported mask kept", {msg(m.Msg_Import_Mask_Kept)}},
        {"Imported mask refused", {msg(m.Msg_Import_Mask_Refused)}},
        {"Imported more lines", {msg(m.Msg_Import_More_Lines)}},
        {"Import identity", {msg(m.Msg_Import_Identity)}},
        {"Import sealed refused", {msg(m.Msg_Import_Sealed)}},
        {"Unsaved changes", {msg(m.Msg_Unsaved_Changes)}},
        {"Last read", {msg(m.Msg_Last_Read)}},
        {"Value with blanks", {msg(m.Msg_Bad_Value)}},
        {"Port out of range", {msg(m.Msg_Bad_Port)}},
        {"Address out of range", {msg(m.Msg_Bad_Address)}},
        {"Value needed", {msg(m.Msg_Missing_Value)}},
        {"Read first", {msg(m.Msg_Read_First)}},
        {"Exported", {msg(m.Msg_Exported)}},
        {"Language file chosen", {msg(m.Msg_Language_File_Chosen)}},
        {"Script files", {msg(ui.scriptFiles)}},
        {"Size in bytes", {msg(ui.sizeInBytes)}},
        {"Size in KB", {msg(ui.sizeInKilobytes)}},
        {"Size in MB", {msg(ui.sizeInMegabytes)}},
        {"Import title", {msg(m.Msg_Import_Title)}},
        {"Imported changes", {msg(m.Msg_Import_Changes)}},
        {"Imported nothing new", {msg(m.Msg_Import_Same)}},
        {"Imported not saved", {msg(m.Msg_Imported_Not_Saved)}},
        {"Import refused", {msg(m.Msg_Import_Refused)}},
        {"Setting", {msg(m.Msg_Setting)}},
        {"In the window", {msg(m.Msg_In_Window)}},
        {"In the file", {msg(m.Msg_In_File)}},
        {"Empty value", {msg(m.Msg_Empty_Value)}},
        {"On", {msg(m.Msg_On)}},
        {"Off", {msg(m.Msg_Off)}},
        {"Search", {cap(m.search1)}},
        {"Search title", {msg(m.Msg_Search_Title)}},
        {"Search prompt", {msg(m.Msg_Search_Prompt)}},
        {"CLI name", {msg(m.Msg_Cli_Name)}},
        {"Description", {msg(m.Msg_Description)}},
        {"Undo", {cap(m.undo1)}},
        {"Redo", {cap(m.redo1)}},
        {"Review title", {msg(m.Msg_Review_Title)}},
        {"Review changes", {msg(m.Msg_Review_Changes)}},
        {"Review nothing changed", {msg(m.Msg_Review_Same)}},
        {"Review restart", {msg(m.Msg_Review_Restart)}},
        {"Review backup", {msg(m.Msg_Review_Backup)}},
        {"Review not kept", {msg(m.Msg_Review_Not_Kept)}},
        {"As read", {msg(m.Msg_As_Read)}},
        {"New value", {msg(m.Msg_New_Value)}},
        {"Secret changed", {msg(m.Msg_Secret_Changed)}},
        {"Open a backup", {msg(m.Msg_Open_Backup)}},
        {"Backup failed", {msg(m.Msg_Backup_Failed)}},
        {"Review file", {msg(m.Msg_Review_File)}},
        {"Review file unchanged", {msg(m.Msg_Review_File_Same)}},
        {"Open", {cap(m.open1)}},
        {"Open question", {msg(m.Msg_Open_Question)}},
        {"Disconnect first", {msg(m.Msg_Disconnect_First)}},
        {"File open", {msg(m.Msg_File_Open)}},
        {"On the gateway", {msg(m.Msg_On_Gateway)}},
        {"Language", {msg(ui.language)}},
    };
}

// Runs before the file's lines are applied and gives Korean to the texts that the default file
// does not cover. For a key the default file lists, only the added targets change, and its
// ordinary targets keep their present text until a line of the file sets them. For an unlisted
// key, both lists change. An entry such as "Yes", with ordinary targets alone, thus turns Korean
// here only if its key is not listed.
void applyKoreanDefaults() {
    for (const LanguageKey& entry : languageKeys()) {
        // The result is assigned without a check, so a key added to the table above needs its
        // Korean text in the language texts too.
        const QByteArray korean = languageText(entry.key, Language::Korean);
        bool listed = false;
        // A key counts as listed only if its text is marked inDefaultFile; being among the
        // language texts is not enough. The key is wrapped in a QByteArray so that the characters
        // are compared.
        for (const LanguageText& text : languageTexts()) {
            listed = listed || (text.inDefaultFile && QByteArray(text.key) == entry.key);
        }
        // Done whether or not the key is listed: these places share a key with older targets, and
        // a file lacking that line would otherwise leave them in English among Korean texts.
        for (const LanguageTarget& target : entry.addedTargets) {
            target.assign(korean);
        }
        if (!listed) {
            for (const LanguageTarget& target : entry.targets) {
                target.assign(korean);
            }
        }
    }
}

// Looks the text up in the built-in table instead of reading a message member, so the answer stays
// English after Korean defaults or a language file have changed what the windows show.
QByteArray TF_zorv_config_main::builtInText(const char* key) {
    return languageText(key, Language::English);
}
