#pragma once

#include "app/edit_history.h"
#include "gateway/gateway_session.h"
#include "settings/settings_pages.h"
#include "toolkit/controls.h"
#include "toolkit/timer.h"

#include <QDateTime>

// The main window: the settings pages (settings/) with the shell around them: banner,
// button bar, cover panel, timers, the message texts and the commands.
class TF_zorv_config_main : public SettingsPages {
    Q_OBJECT
public:
    TF_zorv_config_main();

    // Banner and spacer.
    Panel Panel1{this, "Panel1"};
    Image IMG_ALL_UP_TAV{&Panel1, "IMG_ALL_UP_TAV", "banner-all-up"};
    Image IMG_Zorv_Setup{&Panel1, "IMG_Zorv_Setup", "banner-setup"};
    Image IMG_DIAL_UP{&Panel1, "IMG_DIAL_UP", "banner-dial-up"};
    Panel Panel3{this, "Panel3", Panel::None};

    // Button bar.
    Panel Panel2{this, "Panel2"};
    Button BB_Connect{&Panel2, "BB_Connect"};
    Button BB_Disconnect{&Panel2, "BB_Disconnect"};
    Button BB_Save{&Panel2, "BB_Save"};
    Button BB_Restart{&Panel2, "BB_Restart"};
    Button BB_Exit{&Panel2, "BB_Exit"};

    // Cover over the pages, with the restart gauge along its bottom.
    Panel P_main{this, "P_main"};
    Image Image2{&P_main, "Image2", "cover"};
    Panel P_State{&P_main, "P_State", Panel::None};
    Gauge Gauge1{&P_State, "Gauge1"};
    // Which request of the read is running, while the cover waits for it.
    Label L_Read_Progress{&P_main, "L_Read_Progress"};
    // What the cover waits for: a connection, or the end of the restart.
    Label L_Cover_Text{&P_main, "L_Cover_Text"};
    Label L_Restart_Wait{&P_main, "L_Restart_Wait"};
    // Over the banner after a lost link: the pages show the last read, of that time.
    Label L_Last_Read{&Panel1, "L_Last_Read"};

    MenuItem debug1{this, "debug1", kDebugShortcut};
    // Configuration script files in and out, on the window's context menu.
    MenuItem export1{this, "export1", kExportShortcut};
    MenuItem import1{this, "import1", kImportShortcut};
    // A configuration script file opened with no gateway: the pages show it, Save writes it.
    MenuItem open1{this, "open1", kOpenShortcut};
    // The pages by keyboard: Ctrl+Tab and Ctrl+PgDn to the next, Ctrl+Shift+Tab and
    // Ctrl+PgUp to the one before. Hidden, like debug1: only their keys reach them.
    MenuItem nextPage1{this, "nextPage1", kNextPageShortcut};
    MenuItem previousPage1{this, "previousPage1", kPreviousPageShortcut};
    MenuItem pageDown1{this, "pageDown1", kPageDownShortcut};
    MenuItem pageUp1{this, "pageUp1", kPageUpShortcut};
    // Finds a setting by its name and opens its page at its field.
    MenuItem search1{this, "search1", kSearchShortcut};
    // Undo and redo of the unsaved edits, across pages.
    MenuItem undo1{this, "undo1", kUndoShortcut};
    MenuItem redo1{this, "redo1", kRedoShortcut};

    Timer Timer1{this, "Timer1", 40000};
    // A hundredth of the restart wait: the gauge reaches 100 % as the wait ends.
    Timer Timer_gauge{this, "Timer_gauge", 400};
    Timer T_State_Info{this, "T_State_Info", 20000};

    qint32 Gauge_Ticks = 0;

    // Message texts, filled only from the language file.
    QByteArray Msg_End_Connection, Msg_Restart, Msg_Close_Program, Msg_No_Equipment, Msg_Input_Host,
        Msg_No_Host, Msg_Fill_All, Msg_Bad_Login, Msg_Setup_PPPoE, Msg_Setup_VoIP,
        Msg_Setup_Static_IP, Msg_Save_Complete, Msg_Restart_To_Apply, Msg_Setup_DNS, Msg_Setup_PSTN;

    // Texts of the utility's own additions: in English as built, in Korean once the language
    // file has been read (its lines still win). The language table says what %1 and %2 are.
    QByteArray Msg_Link_Lost = builtInText("Connection lost");
    // The cover's words: what it waits for.
    QByteArray Msg_Cover_Text = builtInText("Cover text");
    QByteArray Msg_Not_Logged_In = builtInText("Not logged in");
    QByteArray Msg_Refused_Model = builtInText("Refused model");
    QByteArray Msg_Gateway_Silent = builtInText("Gateway not answering");
    QByteArray Msg_Line_Flood = builtInText("Gateway line too long");
    QByteArray Msg_Read_Progress = builtInText("Reading settings");
    QByteArray Msg_Bad_Value = builtInText("Value with blanks");
    QByteArray Msg_Bad_Port = builtInText("Port out of range");
    QByteArray Msg_Bad_Address = builtInText("Address out of range");
    QByteArray Msg_Missing_Value = builtInText("Value needed");
    QByteArray Msg_Read_First = builtInText("Read first");
    QByteArray Msg_Import_Changes = builtInText("Imported changes");
    QByteArray Msg_Import_Same = builtInText("Imported nothing new");
    QByteArray Msg_Imported_Not_Saved = builtInText("Imported not saved");
    QByteArray Msg_Import_Refused = builtInText("Import refused");
    QByteArray Msg_Host_Not_Found = builtInText("Host not found");
    QByteArray Msg_Host_Refused = builtInText("Connection refused");
    QByteArray Msg_Host_Silent = builtInText("No answer");
    QByteArray Msg_Resolver_Silent = builtInText("Name server silent");
    QByteArray Msg_No_Descriptors = builtInText("Out of file descriptors");
    QByteArray Msg_Serial_Missing = builtInText("Serial device missing");
    QByteArray Msg_Serial_Denied = builtInText("Serial permission denied");
    QByteArray Msg_Serial_Failed = builtInText("Serial device failed");
    QByteArray Msg_No_Gateway_Serial = builtInText("No gateway on serial line");
    QByteArray Msg_Restarting = builtInText("Restarting");
    QByteArray Msg_Unsaved_Changes = builtInText("Unsaved changes");
    QByteArray Msg_Last_Read = builtInText("Last read");
    QByteArray Msg_Exported = builtInText("Exported");
    QByteArray Msg_Language_File_Chosen = builtInText("Language file chosen");
    QByteArray Msg_Import_Title = builtInText("Import title");
    QByteArray Msg_Setting = builtInText("Setting");
    QByteArray Msg_In_Window = builtInText("In the window");
    QByteArray Msg_In_File = builtInText("In the file");
    QByteArray Msg_Empty_Value = builtInText("Empty value");
    QByteArray Msg_On = builtInText("On");
    QByteArray Msg_Off = builtInText("Off");
    QByteArray Msg_Save_Doubtful = builtInText("Save doubtful");
    QByteArray Msg_Save_Unknown = builtInText("Save outcome unknown");
    QByteArray Msg_Import_Mask_Kept = builtInText("Imported mask kept");
    QByteArray Msg_Import_Mask_Refused = builtInText("Imported mask refused");
    QByteArray Msg_Import_More_Lines = builtInText("Imported more lines");
    QByteArray Msg_Import_Identity = builtInText("Import identity");
    QByteArray Msg_Import_Sealed = builtInText("Import sealed refused");
    QByteArray Msg_Search_Title = builtInText("Search title");
    QByteArray Msg_Search_Prompt = builtInText("Search prompt");
    QByteArray Msg_Cli_Name = builtInText("CLI name");
    QByteArray Msg_Description = builtInText("Description");
    QByteArray Msg_Review_Title = builtInText("Review title");
    QByteArray Msg_Review_Changes = builtInText("Review changes");
    QByteArray Msg_Review_Same = builtInText("Review nothing changed");
    QByteArray Msg_Review_Restart = builtInText("Review restart");
    QByteArray Msg_Review_Backup = builtInText("Review backup");
    QByteArray Msg_Review_Not_Kept = builtInText("Review not kept");
    QByteArray Msg_As_Read = builtInText("As read");
    QByteArray Msg_New_Value = builtInText("New value");
    QByteArray Msg_Secret_Changed = builtInText("Secret changed");
    QByteArray Msg_Open_Backup = builtInText("Open a backup");
    QByteArray Msg_Backup_Failed = builtInText("Backup failed");
    QByteArray Msg_File_Open = builtInText("File open");
    QByteArray Msg_Open_Question = builtInText("Open question");
    QByteArray Msg_Disconnect_First = builtInText("Disconnect first");
    QByteArray Msg_Review_File = builtInText("Review file");
    QByteArray Msg_Review_File_Same = builtInText("Review file unchanged");
    QByteArray Msg_On_Gateway = builtInText("On the gateway");

    static constexpr int kDebugShortcut = 0x4000 | 0x2E;         // Ctrl+Del
    static constexpr int kExportShortcut = 0x4000 | 'E';         // Ctrl+E
    static constexpr int kImportShortcut = 0x4000 | 'I';         // Ctrl+I
    static constexpr int kNextPageShortcut = 0x4000 | 0x09;      // Ctrl+Tab
    static constexpr int kPreviousPageShortcut = 0x6000 | 0x09;  // Ctrl+Shift+Tab
    static constexpr int kPageDownShortcut = 0x4000 | 0x22;      // Ctrl+PgDn
    static constexpr int kPageUpShortcut = 0x4000 | 0x21;        // Ctrl+PgUp
    static constexpr int kSearchShortcut = 0x4000 | 'F';         // Ctrl+F
    static constexpr int kOpenShortcut = 0x4000 | 'O';           // Ctrl+O
    static constexpr int kUndoShortcut = 0x4000 | 'Z';           // Ctrl+Z
    static constexpr int kRedoShortcut = 0x4000 | 'Y';           // Ctrl+Y

    // Window handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormCloseQuery(bool& CanClose);

    // Commands.
    void BB_ConnectClick();
    void BB_DisconnectClick();
    void BB_RestartClick();
    void BB_ExitClick();
    void Timer1Timer();
    void Timer_gaugeTimer();
    // The seconds the restart wait has left, on the cover.
    void showRestartWait();
    void debug1Click();
    void export1Click();
    void import1Click();
    // The next page (1) or the one before (-1), while the pages are not covered; the tab strip
    // then has the focus, so that the arrows go on from there.
    void stepPage(int step);
    void search1Click();
    void open1Click();
    void undo1Click();
    void redo1Click();

    // Status monitor.
    void PageControl1Change();
    void T_State_InfoTimer();

    // Saving.
    void BB_SaveClick();

    // The language file.
    void Language_Convert();
    // The English text of a key of the language table.
    static QByteArray builtInText(const char* key);
    int get_Configuration_Equals(const QByteArray& line);

    // The conversation with the gateway, reading into and saving from the pages.
    GatewaySession& session() { return m_session; }
    // Follows the session: the buttons, the cover and the boxes for what it reports, and
    // what the pages hold against what was last read or saved.
    void watchSession();
    // Whether the pages differ from what was last read from or saved to the gateway.
    bool hasUnsavedEdits() const;
    // The cover's words for what it waits for: a connection, a login on the open link, or
    // another gateway when this one's model was refused.
    void showCoverText();
    // Import from a file the operator chooses, the dialog opening in the folder given (none:
    // where it last was).
    void importScriptFile(const QString& folder);
    // Opens a configuration script file with no gateway: the pages show it, the save checks
    // run on it and Save writes it back. Refused while a gateway is connected. Connect then
    // reads the gateway and offers the file's differences from it, as Import does.
    void openScriptFile(const QString& path);
    // The file the pages show; empty while they show a gateway (or nothing).
    const QString& openFile() const { return m_openFile; }

private:
    void buildFrame();
    // Save first shows every change against what was read, each with a tick; the operator
    // writes the ticked ones (the others go back to the value read), cancels, or opens a
    // backup to take settings from.
    enum class Review { Write, Cancel, OpenBackup };
    Review reviewChanges();
    // Keeps the gateway's configuration as read in the backup folder, before a save sends
    // anything; false, with its box, when it cannot.
    bool backUpGateway();
    // Writes the pages to the file open, as Export writes, and says so.
    void writeOpenFile();
    // A question that first says so when the pages hold unsaved edits.
    QByteArray withUnsavedNote(const QByteArray& question) const;
    void rememberPages();
    void forgetPages();
    void linkWentAway();
    // The box for a failure the session reports, with what goes with it.
    void showFailure(const SessionFailure& failure);
    void showSaveOutcome(const QList<QByteArray>& remarks);

    // The configuration script of the pages as last read or saved; empty when nothing is.
    QList<QByteArray> m_lastReadScript;
    bool m_loggedIn = false;
    bool m_modelRefused = false;
    QDateTime m_lastReadTime;
    // The settings as last read or saved, secrets in the clear; and where the next backup goes.
    QList<std::pair<QByteArray, QByteArray>> m_readValues;
    QString m_backupPath;
    QString m_openFile;
    // What the file's pages held when Connect was pressed, for the read to be compared with.
    QList<std::pair<QByteArray, QByteArray>> m_fileValues;
    GatewaySession m_session{*this};
    EditHistory m_history{*this};
};

extern TF_zorv_config_main* F_zorv_config_main;
