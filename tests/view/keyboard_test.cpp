#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/U_login.h"
#include "tests/support/find_widget.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"
#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"
#include "view/file_dialog_window.h"
#include "view/form_window.h"
#include "view/message_box_dialog.h"
#include "view/toolkit_language.h"

namespace {

// The dialogs worked with the keyboard only, through their real widgets.
class KeyboardTest : public WindowTest {
protected:
    void SetUp() override { useShortMessageTexts(main()); }

    // Shows a dialog's window and makes it the active one, as the operator's desktop does.
    void showWindow(FormWindow& window) {
        window.form()->show();
        QApplication::setActiveWindow(&window);
        // Activation arrives through the event loop, so it is waited for; a failed ASSERT_TRUE
        // leaves just this helper, which therefore returns void.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Members are built after the WindowTest base, so conn() can be used here. Both windows exist
    // in each test of this fixture, shown or not.
    FormWindow connection{&conn()};
    FormWindow login{F_Login};
};

struct KeyCase {
    const char* name;
    bool koreanCaptions;  // the default language file's captions, which underline no letter
    bool loginDialog;
    const char* focused;  // the widget with the focus
    int key;
    Qt::KeyboardModifiers modifiers;
    bool stillShown;      // the dialog after the key
    const char* boxText;  // the warning the key leads to, or none
};

class KeyOnDialogTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

}  // namespace

TEST_P(KeyOnDialogTest, TheKeyWorksTheDialog) {
    const KeyCase& c = GetParam();
    FormWindow& window = c.loginDialog ? login : connection;
    if (c.koreanCaptions) {
        // These captions hold no Latin letter, so Alt+O and Alt+C cannot come from an underlined
        // letter in them; the window has to tie the keys to the buttons in another way.
        for (Button* ok : {&conn().BB_Connect, &F_Login->BB_OK}) {
            ok->setCaption(cp949("확인"));
        }
        for (Button* cancel : {&conn().BB_Cancel, &F_Login->BB_Cancel}) {
            cancel->setCaption(cp949("취소"));
        }
    }
    if (!c.loginDialog) {
        // TCP/IP with no host: OK warns and keeps the dialog.
        conn().RB_TCP.click();
    }
    showWindow(window);
    QWidget* focused = findWidget<QWidget>(window, c.focused);
    ASSERT_NE(focused, nullptr);
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key(c.key), c.modifiers);
    // An accelerator presses its button as a click shown on the button, a moment later.
    waitUntil([&] { return !window.form()->visible() || !boxes.shown.isEmpty(); });
    // The wait above ends on either outcome or on its timeout, so both are checked: Alt+C in
    // ED_host must hide the dialog without a box, while Alt+O in ED_TCP must keep it and give one
    // box saying "input host".
    EXPECT_EQ(window.form()->visible(), c.stillShown);
    if (c.boxText) {
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, QByteArray(c.boxText));
    } else {
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
}

// Return on a focused button presses that button, so BB_Cancel closes the dialog; Return in a
// field goes to OK, so ED_host and ED_TCP both lead to "input host". Escape closes the dialog even
// with the focus on OK. The last lambda turns a row's name into the test's name, so names must be
// unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyOnDialogTest,
    ::testing::Values(KeyCase{"EnterOnConnectionOk", false, false, "BB_Connect", Qt::Key_Return,
                              Qt::NoModifier, true, "input host"},
                      KeyCase{"KeypadEnterOnConnectionOk", false, false, "BB_Connect",
                              Qt::Key_Enter, Qt::KeypadModifier, true, "input host"},
                      KeyCase{"EnterOnConnectionCancel", false, false, "BB_Cancel", Qt::Key_Return,
                              Qt::NoModifier, false, nullptr},
                      KeyCase{"EscapeInConnectionHostField", false, false, "ED_host",
                              Qt::Key_Escape, Qt::NoModifier, false, nullptr},
                      KeyCase{"EscapeOnConnectionOk", false, false, "BB_Connect", Qt::Key_Escape,
                              Qt::NoModifier, false, nullptr},
                      KeyCase{"AltOInPortFieldIsOk", false, false, "ED_TCP", Qt::Key_O,
                              Qt::AltModifier, true, "input host"},
                      KeyCase{"AltCInHostFieldIsCancel", false, false, "ED_host", Qt::Key_C,
                              Qt::AltModifier, false, nullptr},
                      KeyCase{"EnterOnLoginOk", false, true, "BB_OK", Qt::Key_Return,
                              Qt::NoModifier, true, "fill all"},
                      KeyCase{"EnterOnLoginCancel", false, true, "BB_Cancel", Qt::Key_Return,
                              Qt::NoModifier, false, nullptr},
                      KeyCase{"EscapeInLoginIdField", false, true, "ED_ID", Qt::Key_Escape,
                              Qt::NoModifier, false, nullptr},
                      KeyCase{"AltOInLoginIdFieldIsOk", false, true, "ED_ID", Qt::Key_O,
                              Qt::AltModifier, true, "fill all"},
                      KeyCase{"AltCInPasswordFieldIsCancel", false, true, "ED_Password", Qt::Key_C,
                              Qt::AltModifier, false, nullptr},
                      KeyCase{"EnterInConnectionHostField", false, false, "ED_host", Qt::Key_Return,
                              Qt::NoModifier, true, "input host"},
                      KeyCase{"EnterInConnectionPortField", false, false, "ED_TCP", Qt::Key_Return,
                              Qt::NoModifier, true, "input host"},
                      KeyCase{"KoreanAltOInPortFieldIsOk", true, false, "ED_TCP", Qt::Key_O,
                              Qt::AltModifier, true, "input host"},
                      KeyCase{"KoreanAltCInHostFieldIsCancel", true, false, "ED_host", Qt::Key_C,
                              Qt::AltModifier, false, nullptr},
                      KeyCase{"KoreanAltOInLoginIdFieldIsOk", true, true, "ED_ID", Qt::Key_O,
                              Qt::AltModifier, true, "fill all"},
                      KeyCase{"KoreanAltCInPasswordFieldIsCancel", true, true, "ED_Password",
                              Qt::Key_C, Qt::AltModifier, false, nullptr},
                      KeyCase{"KoreanEnterInConnectionHostField", true, false, "ED_host",
                              Qt::Key_Return, Qt::NoModifier, true, "input host"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest,
       EnterInTheMainWindowClicksTheFocusedButtonElseConnectOrDisconnectButNotInAField) {
    FormWindow window(&main());
    showWindow(window);
    main().P_main.hide();  // the cover lifts, as after a read
    QApplication::processEvents();
    QStringList clicked;
    for (Button* button : {&main().BB_Connect, &main().BB_Disconnect, &main().BB_Save,
                           &main().BB_Restart, &main().BB_Exit}) {
        button->OnClick = [&clicked, button] { clicked << QString::fromLatin1(button->name()); };
    }
    // Connect and Disconnect take each other's place, as a link opens and closes.
    main().BB_Connect.OnClick = [&] {
        clicked << "BB_Connect";
        main().BB_Connect.hide();
        main().BB_Disconnect.show();
    };
    main().BB_Disconnect.OnClick = [&] {
        clicked << "BB_Disconnect";
        main().BB_Disconnect.hide();
        main().BB_Connect.show();
    };
    main().BB_Save.setEnabled(true);
    const auto enterOn = [&](const char* name) {
        QWidget* target = name ? findWidget<QWidget>(window, name) : window.focusWidget();
        ASSERT_NE(target, nullptr);
        if (name) {
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
    };
    enterOn("BB_Save");
    enterOn("BB_Exit");
    enterOn("ED_PPPoE_ID");  // a field of a page: no button
    enterOn("BB_Connect");
    enterOn(nullptr);  // the focus went to Disconnect, not to the next button
    enterOn(nullptr);
    EXPECT_EQ(clicked,
              (QStringList{"BB_Save", "BB_Exit", "BB_Connect", "BB_Disconnect", "BB_Connect"}));
}

TEST_F(KeyboardTest, KeysWithAltOrCtrlNeverTypeIntoAField) {
    // The port field is enabled by the TCP choice; a disabled field would ignore the keys and the
    // test would prove nothing.
    conn().RB_TCP.click();
    showWindow(connection);
    auto* port = findWidget<QLineEdit>(connection, "ED_TCP");
    port->setFocus();
    // Puts the cursor at the end with nothing selected, so a key that did type would show as an
    // addition to 514, such as 5145.
    port->end(false);
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier)}) {
        QTest::keyClick(port, Qt::Key_X, modifiers);
        QTest::keyClick(port, Qt::Key_5, modifiers);
    }
    EXPECT_EQ(port->text(), QStringLiteral("514"));
    EXPECT_EQ(conn().ED_TCP.text(), QByteArray("514"));
    // The field's own commands still work: select all, then type over it.
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(port, "5140");
    EXPECT_EQ(conn().ED_TCP.text(), QByteArray("5140"));
}

TEST_F(KeyboardTest, ADevicePathTypedIntoThePortChooserIsThePort) {
    showWindow(connection);
    auto* chooser = findWidget<QComboBox>(connection, "CB_Serial");
    ASSERT_TRUE(chooser->isEditable());
    chooser->setFocus();
    chooser->lineEdit()->selectAll();
    QTest::keyClicks(chooser->lineEdit(), "/tmp/zorv-gateway-4711");
    EXPECT_EQ(session().serialPort(), QByteArray("/tmp/zorv-gateway-4711"));
    EXPECT_EQ(chooser->currentText(), QStringLiteral("/tmp/zorv-gateway-4711"));
    // Shown again after a cancel, the list is read anew and the typed port stays.
    QTest::keyClick(chooser->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(conn().visible());
    conn().CB_Serial.setItems({"stale"});
    showWindow(connection);
    EXPECT_EQ(chooser->findText(QStringLiteral("stale")), -1);
    EXPECT_EQ(chooser->currentText(), QStringLiteral("/tmp/zorv-gateway-4711"));
}

namespace {

// Presses keys in the first message box or dialog that opens, once it is on the screen.
void inTheNextDialog(QObject* context, const std::function<void(QWidget*)>& act) {
    // A modal dialog blocks its caller, so the timer is armed beforehand and fires from the
    // dialog's own event loop. As a child of context it is destroyed with it, which ends the
    // polling if no dialog opened.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && dialog->isVisible()) {
            // Stopped first, because the waits below run the event loop and a live timer would
            // enter this handler again for the same dialog.
            poll->stop();
            // Active, as the desktop makes a new dialog, so that its shortcuts work.
            QApplication::setActiveWindow(dialog);
            if (QTest::qWaitForWindowActive(dialog)) {
                act(dialog);
            }
            // A key that did nothing fails the test instead of leaving the dialog open; an
            // accelerator clicks its button a moment later.
            if (!waitUntil([dialog] { return !dialog->isVisible(); }, 2000)) {
                ADD_FAILURE() << "the dialog is still open";
                // Closing it lets the blocked caller return. The cast relies on the modal widget
                // being a QDialog.
                static_cast<QDialog*>(dialog)->reject();
            }
        }
    });
    poll->start(20);
}

}  // namespace

// A question's buttons speak the language file's language and answer to Alt with their
// English letter, to Escape, and to Enter with the default answer, whatever they are called.
TEST_F(KeyboardTest, AQuestionAnswersToAltAndEscapeWhateverItsButtonsSay) {
    uiTexts().yes = cp949("예");
    uiTexts().no = cp949("아니요");
    uiTexts().ok = cp949("확인");
    uiTexts().cancel = cp949("취소");
    MessageBoxDialog real;
    setMessageBoxService(&real);
    struct Case {
        MsgButtons buttons;
        MsgResult defaultAnswer;
        int key;
        Qt::KeyboardModifiers modifiers;
        MsgResult answer;
    };
    const Case cases[] = {
        {MsgButtons::YesNo, MsgResult::Yes, Qt::Key_Y, Qt::AltModifier, MsgResult::Yes},
        {MsgButtons::YesNo, MsgResult::Yes, Qt::Key_N, Qt::AltModifier, MsgResult::No},
        {MsgButtons::YesNo, MsgResult::Yes, Qt::Key_Escape, Qt::NoModifier, MsgResult::No},
        {MsgButtons::OkCancel, MsgResult::Ok, Qt::Key_C, Qt::AltModifier, MsgResult::Cancel},
        {MsgButtons::OkCancel, MsgResult::Ok, Qt::Key_O, Qt::AltModifier, MsgResult::Ok},
        {MsgButtons::OkCancel, MsgResult::Ok, Qt::Key_Escape, Qt::NoModifier, MsgResult::Cancel},
        // Enter gives the default answer: the first button unless the question says otherwise.
        {MsgButtons::YesNo, MsgResult::Yes, Qt::Key_Return, Qt::NoModifier, MsgResult::Yes},
        {MsgButtons::YesNo, MsgResult::No, Qt::Key_Return, Qt::NoModifier, MsgResult::No},
        {MsgButtons::YesNo, MsgResult::No, Qt::Key_Y, Qt::AltModifier, MsgResult::Yes},
        {MsgButtons::OkCancel, MsgResult::Cancel, Qt::Key_Return, Qt::NoModifier,
         MsgResult::Cancel},
    };
    for (const Case& c : cases) {
        QObject context;
        QStringList captions;
        inTheNextDialog(&context, [&](QWidget* box) {
            for (auto* button : box->findChildren<QPushButton*>()) {
                captions << button->text();
            }
            QWidget* focused = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(focused, Qt::Key(c.key), c.modifiers);
        });
        EXPECT_EQ(messageBox("question", "Confirm", MsgIcon::Question, c.buttons, c.defaultAnswer),
                  c.answer)
            << c.key;
        EXPECT_TRUE(
            captions.contains(QString::fromUtf8(c.buttons == MsgButtons::YesNo ? "예" : "취소")))
            << captions.join(',').toStdString();
    }
    setMessageBoxService(&boxes);
}

// The file dialogs list configuration scripts and never the language file, in detail: the
// sizes and dates in the window's language, every column as wide as what it shows.
TEST_F(KeyboardTest, TheFileDialogListsScriptsInTheWindowsLanguage) {
    const UiTexts before = uiTexts();
    TestDirectory here;  // it holds a language.cfg
    const QDateTime saved(QDate(2024, 5, 4), QTime(15, 4));
    for (const auto& [name, size] :
         {std::pair{"gateway.cfg", 61}, {"backup.cfg", 2500}, {"notes.txt", 10}}) {
        QFile file(here.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(saved, QFileDevice::FileModificationTime));
    }
    const struct {
        const char* language;
        const char *bytes, *kilobytes;
        const char *small, *large;
    } cases[] = {{"ko", "%1바이트", "%1KB", "61바이트", "2.4KB"},
                 {"en", "%1 bytes", "%1 KB", "61 bytes", "2.4 KB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        uiTexts().language = c.language;
        uiTexts().sizeInBytes = cp949(c.bytes);
        uiTexts().sizeInKilobytes = cp949(c.kilobytes);
        FileDialogWindow files;
        QObject context;
        QMap<QString, QStringList> listed;
        QStringList tooNarrow;
        inTheNextDialog(&context, [&](QWidget* dialog) {
            static_cast<QFileDialog*>(dialog)->setDirectory(here.path());
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->isVisible());
            QAbstractItemModel* model = view->model();
            waitUntil([&] { return model->rowCount(view->rootIndex()) == 2; });
            QApplication::processEvents();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                    cells << model->index(row, column, view->rootIndex()).data().toString();
                    // The text, with the file's icon before the name.
                    const int needed = QFontMetrics(view->font()).horizontalAdvance(cells.last()) +
                                       (column == 0 ? view->iconSize().width() + 8 : 0);
                    if (view->columnWidth(column) < needed) {
                        tooNarrow << cells.last();
                    }
                }
                listed[cells[0]] = cells;
            }
            saveScreenshot(*dialog, QStringLiteral("file_dialog_") + QLatin1String(c.language));
            static_cast<QDialog*>(dialog)->reject();
        });
        EXPECT_TRUE(files.choose(FileDialogMode::Open, "Import", QString()).isEmpty());
        ASSERT_EQ(listed.keys(), (QStringList{"backup.cfg", "gateway.cfg"}));
        EXPECT_EQ(listed["gateway.cfg"][1], QString::fromUtf8(c.small));
        EXPECT_EQ(listed["backup.cfg"][1], QString::fromUtf8(c.large));
        EXPECT_EQ(listed["gateway.cfg"][3],
                  QLocale(QString::fromLatin1(c.language)).toString(saved, QLocale::ShortFormat));
        EXPECT_TRUE(tooNarrow.isEmpty()) << tooNarrow.join(',').toStdString();
    }
    uiTexts() = before;
    useToolkitLanguage();
}

// Shown again on a reconnect, the login dialog holds the last login with the ID selected, and
// the password selected as the Tab key reaches it: what is typed replaces them.
TEST_F(KeyboardTest, TheLoginDialogSelectsItsRememberedValues) {
    F_Login->ED_ID.setText("admin");
    F_Login->ED_Password.setText("admin");
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        showWindow(login);
        auto* id = findWidget<QLineEdit>(login, "ED_ID");
        ASSERT_TRUE(waitUntil([&] { return id->hasFocus(); }));
        EXPECT_EQ(id->selectedText(), QStringLiteral("admin"));
        QTest::keyClicks(id, "root");
        QTest::keyClick(id, Qt::Key_Tab);
        auto* password = findWidget<QLineEdit>(login, "ED_Password");
        ASSERT_TRUE(password->hasFocus());
        QTest::keyClicks(password, "secret");
        EXPECT_EQ(F_Login->ED_ID.text(), QByteArray("root"));
        EXPECT_EQ(F_Login->ED_Password.text(), QByteArray("secret"));
        F_Login->hide();
        F_Login->ED_ID.setText("admin");
        F_Login->ED_Password.setText("admin");
    }
}

// A message with a long word (a path, a line of a file) breaks it and stays as narrow as the
// main window, instead of growing as wide as the word.
TEST_F(KeyboardTest, AMessageWithALongWordFitsInTheMainWindowsWidth) {
    MessageBoxDialog real;
    setMessageBoxService(&real);
    const QByteArray path =
        "/home/technician/gateways/branch-offices/seoul-gangnam-3rd-floor/"
        "backups/zv-200_2024-05-04T15-04-05_before-save_sip_server.cfg";
    const QByteArray line = QByteArray(120, 'x');
    for (const QByteArray& text :
         {QByteArray(main().Msg_Exported).replace("%1", path), "Line 4: " + line}) {
        QObject context;
        int width = 0;
        QString shown;
        inTheNextDialog(&context, [&](QWidget* box) {
            width = box->width();
            shown = static_cast<QMessageBox*>(box)->text();
            saveScreenshot(*box, QStringLiteral("long_word_box"));
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        });
        messageBox(text, "Warning", MsgIcon::Warning);
        EXPECT_GT(width, 0);
        EXPECT_LE(width, main().bounds().width()) << text.constData();
        // Only break opportunities were added: the words read as they were.
        EXPECT_EQ(shown.remove(QChar(0x200B)), fromCp949(text));
    }
    setMessageBoxService(&boxes);
}
