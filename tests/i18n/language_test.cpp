#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "app/U_login.h"
#include "i18n/language_table.h"
#include "i18n/language_texts.h"
#include "platform/text_codec.h"
#include "platform/ui_texts.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"

namespace {

// Runs a test in a directory of its own, with the language file it is given (or none).
class LanguageTest : public WindowTest {
protected:
    void writeFile(const QByteArray& bytes) {
        QFile file(dir.filePath("language.cfg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes() {
        QFile file(dir.filePath("language.cfg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestDirectory dir{false};
};

using Getter = std::function<QByteArray()>;

// Every key with its targets in order, read back from the windows.
QList<std::pair<QByteArray, QList<Getter>>> targets() {
    TF_zorv_config_main& m = *F_zorv_config_main;
    TF_Connection& c = *F_Connection;
    TF_Login& l = *F_Login;
    auto cap = [](Control& x) -> Getter { return [&x] { return x.caption(); }; };
    auto item = [](RadioGroup& g, int i) -> Getter {
        return [&g, i] { return g.items().value(i); };
    };
    auto head = [&m](int col) -> Getter {
        return [&m, col] { return m.SG_VoIP_Phone_number.cell(col, 0); };
    };
    auto msg = [](QByteArray& t) -> Getter { return [&t] { return t; }; };
    return {
        {"OK", {cap(c.BB_Connect), cap(l.BB_OK)}},
        {"Cancel", {cap(c.BB_Cancel), cap(l.BB_Cancel)}},
        {"Connect", {cap(m.BB_Connect)}},
        {"Disconnect", {cap(m.BB_Disconnect)}},
        {"Save", {cap(m.BB_Save)}},
        {"Restart", {cap(m.BB_Restart)}},
        {"Exit", {cap(m.BB_Exit)}},
        {"Port", {cap(c.L_port), head(0)}},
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
        {"Type", {head(1)}},
        {"Phone number", {head(2)}},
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
    };
}

}  // namespace

TEST_F(LanguageTest, AMissingFileIsWrittenWithTheDefaultTextsAndApplied) {
    main().show();
    const QByteArray bytes = fileBytes();
    EXPECT_EQ(bytes.size(), 2844);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
              QByteArray("4f71fff1fcfc00b290dc050e9845135cdde0a7337794aaa6d131cfb492d3f74d"));
    EXPECT_EQ(bytes.count("\r\n"), 102);
    EXPECT_EQ(bytes.count('\r'), 102);
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n"));
    for (const auto& [key, getters] : targets()) {
        EXPECT_EQ(bytes.count("\r\n" + key + " = "), 1) << key.constData();
    }
    EXPECT_EQ(main().Tab_LAN.caption(), QByteArray("WAN"));
    EXPECT_EQ(main().BB_Connect.caption(), cp949("접속"));
    EXPECT_EQ(conn().BB_Connect.caption(), cp949("확인"));
    EXPECT_EQ(main().Msg_Save_Complete, cp949("저장이 완료되었습니다."));
    EXPECT_EQ(main().L_Zorv_Version.caption(), QByteArray("v2.36"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(LanguageTest, EveryKeyReachesEachOfItsTargets) {
    QByteArray file = "# all keys\r\n";
    const auto all = targets();
    for (int i = 0; i < all.size(); ++i) {
        file += all[i].first + " = value " + QByteArray::number(i) + "\r\n";
    }
    writeFile(file);
    const int selected = main().RG_Network_type.itemIndex();
    main().show();
    for (int i = 0; i < all.size(); ++i) {
        for (const Getter& get : all[i].second) {
            EXPECT_EQ(get(), "value " + QByteArray::number(i)) << all[i].first.constData();
        }
    }
    EXPECT_EQ(main().RG_Network_type.itemIndex(), selected);
    EXPECT_EQ(main().RG_Protocol.items(), (QList<QByteArray>{"H323", "SIP", "MGCP"}));
    // The window titles have keys of their own, not among these.
    EXPECT_EQ(main().caption(), languageText("Main window title", Language::Korean));
    EXPECT_EQ(F_Login->caption(), languageText("Login window title", Language::Korean));
}

TEST_F(LanguageTest, MissingKeysLeaveBuiltInCaptionsAndEmptyMessages) {
    writeFile("OK=Fine\n");
    main().show();
    EXPECT_EQ(conn().BB_Connect.caption(), QByteArray("Fine"));
    EXPECT_EQ(F_Login->BB_OK.caption(), QByteArray("Fine"));
    EXPECT_EQ(conn().BB_Cancel.caption(), QByteArray("&Cancel"));
    EXPECT_EQ(main().Tab_LAN.caption(), QByteArray(" LAN   "));
    for (const auto& [key, getters] : targets()) {
        if (key.startsWith("Do ") || key.startsWith("Would") || key.startsWith("Can ") ||
            key.startsWith("Input") || key.startsWith("Id ") || key.startsWith("Save was") ||
            key.startsWith("Please")) {
            EXPECT_TRUE(getters[0]().isEmpty()) << key.constData();
        }
    }
}

TEST_F(LanguageTest, KeyLinesAreSplitTrimmedAndMatchedExactly) {
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray okCaption;  // of the connection window's OK button
        QByteArray saveCaption;
    };
    const Case cases[] = {
        {"spaced", "   OK   =   Fine   \r\n", "Fine", "Save"},
        {"tight", "OK=Fine", "Fine", "Save"},
        {"lower case key", "ok = Fine\r\n", "&OK", "Save"},
        {"no equals sign", "OK Fine\r\n", "&OK", "Save"},
        {"equals as the last character", "OK =", "&OK", "Save"},
        {"equals then a blank", "OK = ", "", "Save"},
        {"two equals signs", "Save = a = b\n", "&OK", "a = b"},
        {"unknown key with two equals signs", "Saved = a = b\n", "&OK", "Save"},
        {"a heading with an equals sign", "# OK = Fine\r\n", "&OK", "Save"},
        {"the last of a key given twice wins", "Save = one\rSave = two\r", "&OK", "two"},
        {"lone CR and LF end lines", "OK = A\rSave = B\nX = C", "A", "B"},
        {"tabs and control bytes are trimmed", "\tOK\t=\tFine\x01\r\n", "Fine", "Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSet fresh;
        writeFile(c.file);
        F_zorv_config_main->show();
        EXPECT_EQ(F_Connection->BB_Connect.caption(), c.okCaption);
        EXPECT_EQ(F_zorv_config_main->BB_Save.caption(), c.saveCaption);
    }
}

TEST_F(LanguageTest, TheEqualsPositionIsLookedForBeforeTheLastCharacter) {
    const struct {
        QByteArray line;
        int position;
    } cases[] = {{"a=b", 3}, {"a=", 0}, {"=", 0}, {"", 0}, {"==", 2}, {"ab = c", 5}, {"x", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(main().get_Configuration_Equals(c.line), c.position) << c.line.constData();
    }
}

TEST_F(LanguageTest, AnUnwritableDirectoryShowsTheErrorAndTheWindowOpensAllTheSame) {
    // Nobody, not even root, creates files in /proc.
    QDir::setCurrent(QStringLiteral("/proc"));
    main().show();
    EXPECT_TRUE(main().visible());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_EQ(main().BB_Connect.caption(), QByteArray("Connect"));
    EXPECT_EQ(main().L_Zorv_Version.caption(), QByteArray("v2.36"));
}

TEST_F(LanguageTest, AVanishedWorkingDirectoryIsAnErrorNotAnotherPlace) {
    QDir(dir.path()).mkdir("gone");
    QDir::setCurrent(dir.filePath("gone"));
    QDir(dir.path()).rmdir("gone");
    main().show();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/language.cfg")));
}

TEST_F(LanguageTest, OnlyARegularFileWithinTheLimitIsReadAndNothingIsCreatedThroughALink) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool read;  // its texts are applied; otherwise the error box and the built-in texts
    };
    const QString target = dir.filePath("elsewhere.cfg");
    auto sized = [](qint64 size) {
        return [size](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("OK = Fine\r\n");
            ASSERT_TRUE(file.resize(size));
        };
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p), 0600), 0); },
         false},
        {"a link to an endless device",
         [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }, false},
        {"a dangling link", [&](const QString& p) { ASSERT_TRUE(QFile::link(target, p)); }, false},
        {"a directory", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, false},
        {"a file one byte beyond 1 MiB", sized(1024 * 1024 + 1), false},
        {"a file of exactly 1 MiB", sized(1024 * 1024), true},
        {"a link to a regular file",
         [&](const QString& p) {
             QFile file(target);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("OK = Fine\r\n");
             file.close();
             ASSERT_TRUE(QFile::link(target, p));
         },
         true},
    };
    const QString path = dir.filePath("language.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QDir().rmdir(path);
        QFile::remove(target);
        c.make(path);
        WindowSet fresh;
        boxes.shown.clear();
        F_zorv_config_main->show();
        EXPECT_TRUE(F_zorv_config_main->visible());
        if (c.read) {
            EXPECT_TRUE(boxes.shown.isEmpty());
            EXPECT_EQ(F_Connection->BB_Connect.caption(), QByteArray("Fine"));
        } else {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
            EXPECT_TRUE(boxes.shown[0].text.contains("language.cfg")) << boxes.shown[0].text.data();
            EXPECT_EQ(F_Connection->BB_Connect.caption(), QByteArray("&OK"));
            EXPECT_EQ(F_zorv_config_main->BB_Connect.caption(), QByteArray("Connect"));
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
    QFile::remove(path);
    QFile::remove(target);
}

TEST_F(LanguageTest, AFileInUtf8IsReadAsUtf8AndAnyOtherAsCp949) {
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray okCaption;  // of the connection window's OK button, in CP949
    };
    const Case cases[] = {
        {"UTF-8", QByteArray("OK = 확인함\r\n"), cp949("확인함")},
        {"UTF-8 with a byte-order mark", bom + QByteArray("OK = 확인함\r\n"), cp949("확인함")},
        {"ASCII after a byte-order mark", bom + "OK = Fine\r\n", "Fine"},
        {"CP949", cp949("OK = 확인함\r\n"), cp949("확인함")},
        // Valid UTF-8 by chance, but not a text CP949 can hold: it is CP949.
        {"CP949 that is also valid UTF-8", cp949("OK = 확\r\n"), cp949("확")},
        {"UTF-8 beyond CP949", QByteArray("OK = 😀\r\n"), QByteArray("\xF0\x9F\x98\x80")},
        {"neither", QByteArray("OK = \xFF\xFE\r\n"), QByteArray("\xFF\xFE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSet fresh;
        writeFile(c.file);
        F_zorv_config_main->show();
        EXPECT_EQ(F_Connection->BB_Connect.caption(), c.okCaption);
        EXPECT_EQ(fileBytes(), c.file);
    }
}

// The table holds a Korean and an English text for every key the windows know, and nothing
// else; no key twice.
TEST_F(LanguageTest, EveryKeyHasItsTextsAndEveryTextItsTargets) {
    QList<QByteArray> withTargets;
    for (const LanguageKey& key : languageKeys()) {
        withTargets.append(key.key);
    }
    QList<QByteArray> withTexts;
    for (const LanguageText& text : languageTexts()) {
        withTexts.append(text.key);
        EXPECT_FALSE(QByteArray(text.korean).isEmpty()) << text.key;
        EXPECT_FALSE(QByteArray(text.english).isEmpty()) << text.key;
        EXPECT_TRUE(QByteArray(text.group).startsWith("# ")) << text.key;
    }
    EXPECT_EQ(QSet<QByteArray>(withTexts.begin(), withTexts.end()).size(), withTexts.size());
    std::sort(withTargets.begin(), withTargets.end());
    std::sort(withTexts.begin(), withTexts.end());
    EXPECT_EQ(withTargets, withTexts);
}

// zorv-config --write-language: every key once, in the table's order, a comment line heading
// each group and an empty line after it, CP949 with CR LF.
TEST_F(LanguageTest, AWrittenLanguageFileHoldsEveryKeyInTheTablesOrder) {
    for (const Language language : {Language::Korean, Language::English}) {
        SCOPED_TRACE(language == Language::Korean ? "Korean" : "English");
        QString error;
        const QString path = dir.filePath("written.cfg");
        ASSERT_TRUE(writeLanguageFile(language, path, &error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\r'));
        QList<QByteArray> lines = bytes.split('\n');
        ASSERT_EQ(lines.takeLast(), QByteArray());
        QList<QByteArray> keys;
        QByteArray group;
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray line = lines[i].chopped(1);
            if (line.startsWith("# ")) {
                group = line;
                EXPECT_TRUE(i == 0 || lines[i - 1] == "\r") << line.constData();
            } else if (!line.isEmpty()) {
                const qsizetype equals = line.indexOf(" = ");
                ASSERT_GT(equals, 0) << line.constData();
                const LanguageText& text = languageTexts().value(keys.size());
                keys.append(line.left(equals));
                EXPECT_EQ(line.left(equals), QByteArray(text.key));
                EXPECT_EQ(group, QByteArray(text.group));
                EXPECT_EQ(line.mid(equals + 3),
                          cp949(language == Language::Korean ? text.korean : text.english));
            }
        }
        EXPECT_EQ(keys.size(), languageTexts().size());
        // Read back, it gives every target its text, as the table says.
        writeFile(bytes);
        WindowSet fresh;
        F_zorv_config_main->show();
        EXPECT_EQ(F_Connection->BB_Connect.caption(), languageText("OK", language));
        EXPECT_EQ(F_zorv_config_main->Msg_Host_Refused,
                  languageText("Connection refused", language));
        EXPECT_EQ(uiTexts().no, languageText("No", language));
    }
}

// Keys a file leaves out: those of the first-start file keep their built-in captions, every
// other text is Korean; a line of the file still wins.
TEST_F(LanguageTest, KeysAFileLeavesOutAreKoreanAndALineStillWins) {
    writeFile("OK = Fine\r\nNo = Nope\r\nReading settings = read %1/%2\r\n");
    main().show();
    EXPECT_EQ(conn().BB_Connect.caption(), QByteArray("Fine"));
    EXPECT_EQ(conn().BB_Cancel.caption(), QByteArray("&Cancel"));
    EXPECT_EQ(uiTexts().ok, QByteArray("Fine"));
    EXPECT_EQ(uiTexts().cancel, cp949("취소"));
    EXPECT_EQ(uiTexts().yes, cp949("예"));
    EXPECT_EQ(uiTexts().no, QByteArray("Nope"));
    EXPECT_EQ(uiTexts().error, cp949("오류"));
    EXPECT_EQ(main().Msg_Read_Progress, QByteArray("read %1/%2"));
    EXPECT_EQ(main().Msg_Link_Lost, languageText("Connection lost", Language::Korean));
    EXPECT_EQ(conn().RB_Serial.caption(), cp949("시리얼"));
    EXPECT_EQ(main().export1.caption(), cp949("내보내기..."));
    EXPECT_EQ(uiTexts().language, QByteArray("ko"));

    // A file that names another language leaves the additions in their built-in English.
    writeFile("Language = en\r\nNo = Nope\r\n");
    uiTexts() = UiTexts();  // as in a run of its own
    WindowSet english;
    F_zorv_config_main->show();
    EXPECT_EQ(uiTexts().no, QByteArray("Nope"));
    EXPECT_EQ(uiTexts().yes, QByteArray("Yes"));
    EXPECT_EQ(F_zorv_config_main->Msg_Link_Lost,
              languageText("Connection lost", Language::English));
    EXPECT_EQ(F_Connection->RB_Serial.caption(), QByteArray("Serial"));
}

namespace {

// Texts the windows show that no language changes: product and protocol names, numbers,
// addresses and signs.
const QList<QByteArray> kUntranslated = {
    "",      "-",      "ATDT", "H323", "SIP",        "MGCP",          "FTP",
    "HTTP",  "Telnet", "TFTP", "SNMP", "Zorv setup", "Zorv Networks", "www.example.com",
    "v2.36", "..",     "debug"};

void collectShownTexts(const Control& control, QList<QByteArray>* texts) {
    switch (control.kind()) {
        case Control::Kind::Edit:
        case Control::Kind::Memo:
        case Control::Kind::ComboBox:
        case Control::Kind::Image:
        case Control::Kind::Gauge:
        case Control::Kind::PageControl:
        case Control::Kind::Panel:
            break;  // what the operator or the gateway wrote, or no text at all
        case Control::Kind::StringGrid: {
            const auto& grid = static_cast<const StringGrid&>(control);
            for (int column = 0; column < grid.colCount(); ++column) {
                texts->append(grid.cell(column, 0));
            }
            break;
        }
        case Control::Kind::RadioGroup:
            texts->append(static_cast<const RadioGroup&>(control).items());
            texts->append(control.caption());
            break;
        default:
            texts->append(control.caption());
            break;
    }
    for (const Control* child : control.children()) {
        collectShownTexts(*child, texts);
    }
}

}  // namespace

// With a language file that gives every key a marker, every text the windows and the boxes
// show is a marker: a text shown without a key fails here.
TEST_F(LanguageTest, EveryTextShownComesFromTheTable) {
    QByteArray file;
    for (int i = 0; i < languageTexts().size(); ++i) {
        file += QByteArray(languageTexts()[i].key) + " = <" + QByteArray::number(i) + ">\r\n";
    }
    writeFile(file);
    main().show();
    QList<QByteArray> shown;
    for (const Control* form : windows.forms()) {
        collectShownTexts(*form, &shown);
    }
    const UiTexts& ui = uiTexts();
    shown << ui.ok << ui.cancel << ui.yes << ui.no << ui.error << ui.warning << ui.confirm
          << ui.information << ui.scriptFiles;
    for (const QByteArray& text : shown) {
        const QByteArray trimmed = text.trimmed();
        const bool marker = trimmed.startsWith('<') && trimmed.endsWith('>');
        EXPECT_TRUE(marker || kUntranslated.contains(trimmed)) << text.constData();
    }
}
