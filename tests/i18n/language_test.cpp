#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "app/U_login.h"
#include "app/language_table.h"
#include "i18n/language_texts.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"
#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"

namespace {

// Runs a test in a directory of its own, with the language file it is given (or none).
class LanguageTest : public WindowTest {
protected:
    // Opening with WriteOnly truncates, so a second call replaces the first file. The bytes are
    // flushed when the QFile goes out of scope, before a window reads them.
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

// What a key's target of the language table shows now.
QByteArray shownText(const LanguageTarget& target) {
    // A target has one of four forms, tried in this order: a control's caption, a radio group's
    // item, a grid column's heading in row 0, or a message. An item out of range or a target with
    // none set gives an empty text.
    if (target.caption) {
        return target.caption->caption();
    }
    if (target.group) {
        return target.group->items().value(target.item);
    }
    if (target.grid) {
        return target.grid->cell(target.column, 0);
    }
    return target.message ? *target.message : QByteArray();
}

// One of the keys of the file written on the first start.
bool inDefaultFile(const QByteArray& key) {
    for (const LanguageText& text : languageTexts()) {
        if (text.inDefaultFile && key == text.key) {
            return true;
        }
    }
    return false;
}

// Makes each value from the key's index in the list passed in, so a text that lands on another
// key's target is noticed: the third key gets "value 2".
QByteArray languageFile(const QList<LanguageKey>& keys) {
    QByteArray file = "# all keys\r\n";
    for (int i = 0; i < keys.size(); ++i) {
        file += keys[i].key + QByteArray(" = value ") + QByteArray::number(i) + "\r\n";
    }
    return file;
}

}  // namespace

TEST_F(LanguageTest, AMissingFileIsWrittenWithTheDefaultTextsAndApplied) {
    main().show();
    const QByteArray bytes = fileBytes();
    // Size and hash pin the whole file byte for byte, so a change to any text, key or heading
    // written on the first start needs new values here.
    EXPECT_EQ(bytes.size(), 2844);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
              QByteArray("4f71fff1fcfc00b290dc050e9845135cdde0a7337794aaa6d131cfb492d3f74d"));
    EXPECT_EQ(bytes.count("\r\n"), 102);
    EXPECT_EQ(bytes.count('\r'), 102);
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n"));
    for (const LanguageText& text : languageTexts()) {
        if (text.inDefaultFile) {
            // The line break before and the " = " after make this match a whole key only; a key
            // that ends another key's name would otherwise be counted twice.
            EXPECT_EQ(bytes.count("\r\n" + QByteArray(text.key) + " = "), 1) << text.key;
        }
    }
    EXPECT_EQ(main().Tab_LAN.caption(), QByteArray("WAN"));
    EXPECT_EQ(main().BB_Connect.caption(), cp949("접속"));
    EXPECT_EQ(conn().BB_Connect.caption(), cp949("확인"));
    EXPECT_EQ(main().Msg_Save_Complete, cp949("저장이 완료되었습니다."));
    EXPECT_EQ(main().L_Zorv_Version.caption(), QByteArray("v2.36"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Each key of the table, given a value of its own, shows it on every one of its targets.
TEST_F(LanguageTest, EveryKeyReachesEachOfItsTargets) {
    const QList<LanguageKey> all = languageKeys();
    writeFile(languageFile(all));
    // Applying texts may rewrite a radio group's items, which must not move its selection.
    const int selected = main().RG_Network_type.itemIndex();
    main().show();
    for (int i = 0; i < all.size(); ++i) {
        for (const LanguageTarget& target : all[i].targets + all[i].addedTargets) {
            EXPECT_EQ(shownText(target), "value " + QByteArray::number(i)) << all[i].key;
        }
    }
    EXPECT_EQ(main().RG_Network_type.itemIndex(), selected);
    EXPECT_EQ(main().RG_Protocol.items(), (QList<QByteArray>{"H323", "SIP", "MGCP"}));
}

// A file of only the first start's keys leaves the window titles, whose keys are the
// utility's own, at their Korean texts.
TEST_F(LanguageTest, AFileOfTheFirstStartsKeysLeavesTheOthersKorean) {
    QList<LanguageKey> firstStart = languageKeys();
    // Filtering comes before languageFile(), so the remaining keys are renumbered and the first of
    // them gets "value 0", whatever its place in the full table.
    firstStart.removeIf([](const LanguageKey& k) { return !inDefaultFile(k.key); });
    ASSERT_FALSE(firstStart.isEmpty());
    writeFile(languageFile(firstStart));
    main().show();
    EXPECT_EQ(shownText(firstStart[0].targets.value(0)), QByteArray("value 0"));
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
    for (const LanguageKey& key : languageKeys()) {
        for (const LanguageTarget& target : key.targets) {
            // Only messages of first-start keys end up empty; other keys get their Korean text
            // when the file omits them, so they are skipped here.
            if (target.message && inDefaultFile(key.key)) {
                EXPECT_TRUE(target.message->isEmpty()) << key.key;
            }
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
    // A line counts only if its first equals sign is not its last character. So "OK =" is ignored
    // and keeps "&OK", while "OK = " with a blank after the sign is accepted, and its trimmed
    // value empties the caption. In "Save = a = b" the second sign belongs to the value.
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
        // Windows keep the captions a file gave them, so each case needs new ones; otherwise
        // "Fine" from one row could hide that the next row's line was ignored.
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
    // The result is the 1-based position of the character after the first equals sign, or 0 when
    // no such sign comes before the last character. In "ab = c" the sign is the fourth character,
    // which gives 5; in "==" the first sign gives 2.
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
    // With no file written, no texts are applied either: the button keeps its built-in English
    // caption instead of the Korean one a successful first start gives it.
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
    // A file name joined to an empty directory path would land in the root, so the test makes sure
    // nothing was created there.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/language.cfg")));
}

TEST_F(LanguageTest, OnlyARegularFileWithinTheLimitIsReadAndNothingIsCreatedThroughALink) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool read;  // its texts are applied; otherwise the error box and the built-in texts
    };
    const QString target = dir.filePath("elsewhere.cfg");
    // Writes a line that could be applied, then stretches the file with zero bytes, so only the
    // size decides: 1048576 bytes are read and show "Fine", 1048577 are refused. The size is
    // captured by value because the returned function runs after sized() has ended.
    auto sized = [](qint64 size) {
        return [size](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("OK = Fine\r\n");
            ASSERT_TRUE(file.resize(size));
        };
    };
    // Opening a FIFO for reading can wait for ever for a writer, and /dev/zero never ends, so an
    // ordinary read would hang on them. Creating a file through the dangling link would make
    // elsewhere.cfg. A link by itself is no reason to refuse, as the last row shows.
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
        // Each call clears what some cases leave and fails quietly on the others: remove() deletes
        // a file, a FIFO or a link but not what the link points to, rmdir() a directory. The
        // target goes separately, since the dangling link needs it missing.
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
    // A file that is valid UTF-8 and fits CP949 is converted; otherwise its bytes are used as they
    // stand, so the emoji row expects its four UTF-8 bytes back. In the fifth row the CP949
    // syllable is C8 AE, which also reads as UTF-8 for U+022E, a letter CP949 lacks, so the bytes
    // are kept.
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
        // Reading must not rewrite the file, not even to change its encoding or drop the
        // byte-order mark.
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
    // The two tables may differ in order; once sorted, one comparison catches a key missing from
    // either side as well as a repeated one.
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
        // Splitting at LF leaves a CR at the end of each piece, which chopped(1) cuts off below,
        // and an empty last piece after the final LF, which takeLast() removes. An empty line is
        // therefore a lone CR in this list.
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
                // The number of keys found so far is the index of the entry this line must hold,
                // so order is checked along with content. Past the end value() gives a default
                // entry instead of reading out of range.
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
    // The same word goes two ways: the window button above keeps its built-in "&Cancel", while the
    // shared text, left out of the file as well, becomes Korean.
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
    // The shared texts outlive the first set of windows and still hold Korean. A file in English
    // leaves absent additions untouched, so without this reset yes would still be the Korean word.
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

// Walks a control and its children depth first. The kinds skipped here only break out of the
// switch, so the children of a panel or page control are still visited. Kinds not named fall to
// default and have their caption collected.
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
    // Message boxes aren't controls of these forms, so the walk does not reach their texts and
    // they are added by hand.
    shown << ui.ok << ui.cancel << ui.yes << ui.no << ui.error << ui.warning << ui.confirm
          << ui.information << ui.scriptFiles;
    for (const QByteArray& text : shown) {
        // Built-in captions may be padded, as in " LAN   ", so the blanks are dropped before both
        // the marker test and the lookup in kUntranslated.
        const QByteArray trimmed = text.trimmed();
        const bool marker = trimmed.startsWith('<') && trimmed.endsWith('>');
        EXPECT_TRUE(marker || kUntranslated.contains(trimmed)) << text.constData();
    }
}
