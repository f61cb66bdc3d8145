#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "tests/support/find_widget.h"
#include "tests/support/link_fixture.h"
#include "tests/support/screenshot.h"
#include "view/form_window.h"

namespace {

// The main window on the screen and active, linked to a far end, its cover lifted as after
// a read: the keyboard as the operator works it.
class MainWindowKeysTest : public WindowTest {
protected:
    void SetUp() override {
        useShortMessageTexts(main());
        main().Msg_End_Connection = "end connection?";
        main().Msg_Close_Program = "close program?";
        ASSERT_TRUE(far.attach(session()));
        main().show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        main().P_main.hide();
        main().BB_Save.setEnabled(true);
        QApplication::processEvents();
        ASSERT_TRUE(main().BB_Disconnect.visible());
    }

    template <typename W = QWidget>
    W* widget(const char* name) {
        return findWidget<W>(window, QString::fromLatin1(name));
    }

    void showPage(TabSheet& page) {
        main().PageControl1.setActivePage(&page);
        QApplication::processEvents();
    }

    void enter() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    TcpFarEnd far;
    FormWindow window{&main()};
};

struct FieldCase {
    const char* name;
    TabSheet TF_zorv_config_main::*page;
    const char* field;
};

class EnterInAFieldTest : public MainWindowKeysTest,
                          public ::testing::WithParamInterface<FieldCase> {};

}  // namespace

// Enter in a field of a page moves to the next field of that page; twice, and the link and
// the edits are still there, with no question asked.
TEST_P(EnterInAFieldTest, EnterTwiceKeepsTheLinkAndTheEdits) {
    const FieldCase& c = GetParam();
    showPage(main().*c.page);
    main().ED_H323_ID.setText("branch-gw");
    main().CK_service_ftp.setChecked(true);
    QWidget* field = widget(c.field);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    enter();
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, field);
    EXPECT_TRUE(widget((main().*c.page).name().constData())->isAncestorOf(next));
    enter();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(session().ClientSocket.active());
    EXPECT_TRUE(main().BB_Disconnect.visible());
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("branch-gw"));
    EXPECT_TRUE(main().CK_service_ftp.checked());
    EXPECT_TRUE(far.readRest().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EnterInAFieldTest,
    ::testing::Values(FieldCase{"PppoeLoginId", &TF_zorv_config_main::Tab_LAN, "ED_PPPoE_ID"},
                      FieldCase{"PppoeDnsAddress", &TF_zorv_config_main::Tab_LAN, "ED_PPPoE_DNS"},
                      FieldCase{"H323Id", &TF_zorv_config_main::Tab_VoIP, "ED_H323_ID"},
                      FieldCase{"FtpFlag", &TF_zorv_config_main::Tab_Service, "CK_service_ftp"},
                      FieldCase{"LastPortOfThePage", &TF_zorv_config_main::Tab_Service,
                                "ED_service_zorv"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowKeysTest, OutsideTheFieldsEnterPressesTheFocusedOrTheDefaultButton) {
    QWidget* tabs = widget<QTabWidget>("PageControl1")->tabBar();
    tabs->setFocus();
    boxes.answers = {MsgResult::No};
    enter();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("end connection?"));
    EXPECT_TRUE(session().ClientSocket.active());

    boxes.answers = {MsgResult::No};
    widget("BB_Exit")->setFocus();
    enter();
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].text, QByteArray("close program?"));
    EXPECT_TRUE(main().visible());
}

// After Disconnect the focus is on Connect, wherever it was: Enter then connects again
// instead of asking to close the program.
TEST_F(MainWindowKeysTest, AfterDisconnectEnterOpensTheConnectionDialog) {
    showPage(main().Tab_VoIP);
    widget("ED_H323_ID")->setFocus();
    boxes.answers = {MsgResult::Yes};
    main().BB_Disconnect.click();
    QApplication::processEvents();
    ASSERT_FALSE(session().ClientSocket.active());
    ASSERT_TRUE(main().BB_Connect.visible());
    EXPECT_EQ(QApplication::focusWidget(), widget("BB_Connect"));
    enter();
    EXPECT_TRUE(conn().visible());
    ASSERT_EQ(boxes.shown.size(), 1);  // the disconnect question only
    conn().hide();
}

namespace {

struct PageKeyCase {
    const char* name;
    TabSheet TF_zorv_config_main::*from;
    const char* focused;
    int key;
    Qt::KeyboardModifiers modifiers;
    TabSheet TF_zorv_config_main::*to;
};

class PageKeyTest : public MainWindowKeysTest, public ::testing::WithParamInterface<PageKeyCase> {};

}  // namespace

// Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and Ctrl+PgUp to the one
// before, from a field as from a button, round the ends and past the hidden PSTN tab; the tab
// strip then has the focus.
TEST_P(PageKeyTest, TheKeySwitchesThePage) {
    const PageKeyCase& c = GetParam();
    showPage(main().*c.from);
    QWidget* focused = widget(c.focused);
    ASSERT_NE(focused, nullptr);
    focused->setFocus();
    int changes = 0;
    const auto pageChange = main().PageControl1.OnChange;
    main().PageControl1.OnChange = [&] {
        ++changes;
        pageChange();
    };
    QTest::keyClick(focused, Qt::Key(c.key), c.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(main().PageControl1.activePage(), &(main().*c.to));
    auto* tabs = widget<QTabWidget>("PageControl1");
    EXPECT_EQ(tabs->currentWidget()->objectName(), QString::fromLatin1((main().*c.to).name()));
    EXPECT_EQ(changes, 1);  // the operator's change of page, as a click on its tab
    EXPECT_EQ(QApplication::focusWidget(), tabs->tabBar());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageKeyTest,
    ::testing::Values(
        PageKeyCase{"CtrlTabFromAField", &TF_zorv_config_main::Tab_LAN, "ED_PPPoE_ID", Qt::Key_Tab,
                    Qt::ControlModifier, &TF_zorv_config_main::Tab_PC},
        PageKeyCase{"CtrlPgDnFromAField", &TF_zorv_config_main::Tab_VoIP, "ED_H323_ID",
                    Qt::Key_PageDown, Qt::ControlModifier, &TF_zorv_config_main::Tab_Service},
        PageKeyCase{"CtrlPgUpFromAButton", &TF_zorv_config_main::Tab_VoIP, "BB_Save",
                    Qt::Key_PageUp, Qt::ControlModifier, &TF_zorv_config_main::Tab_PC},
        PageKeyCase{"CtrlShiftTabFromTheFirstPageGoesRoundToTheLast", &TF_zorv_config_main::Tab_LAN,
                    "ED_PPPoE_ID", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
                    &TF_zorv_config_main::Tab_About},
        PageKeyCase{"CtrlPgDnFromTheLastPageGoesRoundToTheFirst", &TF_zorv_config_main::Tab_About,
                    "BB_Exit", Qt::Key_PageDown, Qt::ControlModifier,
                    &TF_zorv_config_main::Tab_LAN},
        PageKeyCase{"CtrlTabInTheGrid", &TF_zorv_config_main::Tab_VoIP, "SG_VoIP_Phone_number",
                    Qt::Key_Tab, Qt::ControlModifier, &TF_zorv_config_main::Tab_Service},
        PageKeyCase{"CtrlPgDnInTheStatusText", &TF_zorv_config_main::Tab_Status_information,
                    "M_State_Info", Qt::Key_PageDown, Qt::ControlModifier,
                    &TF_zorv_config_main::Tab_About}),
    [](const ::testing::TestParamInfo<PageKeyCase>& info) { return std::string(info.param.name); });

// Under the cover the pages stay where they are, whatever the keys say.
TEST_F(MainWindowKeysTest, PageKeysDoNothingUnderTheCover) {
    main().P_main.show();
    widget("BB_Disconnect")->setFocus();
    for (const int key : {Qt::Key_Tab, Qt::Key_PageDown, Qt::Key_PageUp}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    }
    EXPECT_EQ(main().PageControl1.activePage(), &main().Tab_LAN);
}

// The tab strip is in the Tab order, right before the fields of its page, and its arrows
// move from page to page as a click on a tab does.
TEST_F(MainWindowKeysTest, TheTabStripTakesTheFocusAndItsArrowsMoveThePage) {
    showPage(main().Tab_Service);
    auto* strip = widget<QTabWidget>("PageControl1")->tabBar();
    widget("BB_Exit")->setFocus();
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{strip->objectName(), "CK_service_ftp", "ED_service_ftp"}));
    // Back to the strip, and on to the page's last field and out to the buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), strip);
    int changes = 0;
    const auto pageChange = main().PageControl1.OnChange;
    main().PageControl1.OnChange = [&] {
        ++changes;
        pageChange();
    };
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(main().PageControl1.activePage(), &main().Tab_Auto_upgrade);
    QTest::keyClick(strip, Qt::Key_Left);
    QTest::keyClick(strip, Qt::Key_Left);
    EXPECT_EQ(main().PageControl1.activePage(), &main().Tab_VoIP);
    EXPECT_EQ(changes, 3);
    // The hidden PSTN tab is never reached.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(strip, Qt::Key_Left);
    }
    EXPECT_EQ(main().PageControl1.activePage(), &main().Tab_LAN);
    // The page's fields follow the strip in the Tab order on every page built.
    QTest::keyClick(strip, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("RG_Network_type_0"));
}
