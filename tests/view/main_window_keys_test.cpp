#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "gateway/script_writer.h"
#include "tests/support/find_widget.h"
#include "tests/support/link_fixture.h"
#include "tests/support/screenshot.h"
#include "toolkit/address_typing.h"
#include "toolkit/text_codec.h"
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
    EXPECT_TRUE(session().linkOpen());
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
    EXPECT_TRUE(session().linkOpen());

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
    ASSERT_FALSE(session().linkOpen());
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

namespace {

enum class Arrival { Tab, Click, Program };

struct AddressCase {
    const char* name;
    QByteArray before;  // what the field holds
    Arrival arrival;    // how the focus comes to it
    bool home;          // Home before typing
    const char* typed;
    QString shown;
    QByteArray held;
};

class TypingOverAnAddressTest : public MainWindowKeysTest,
                                public ::testing::WithParamInterface<AddressCase> {};

}  // namespace

// An address field shows the address without the slots' filler blanks; the focus selects it
// whole, so typing replaces it; "." ends a group and clears what was left of it. What the
// field shows is what it holds and what the script sends.
TEST_P(TypingOverAnAddressTest, TheFieldHoldsWhatItShows) {
    const AddressCase& c = GetParam();
    TF_zorv_config_main& m = main();
    m.RG_Network_type.setItemIndex(2);  // a fixed address: its fields are shown
    showPage(m.Tab_LAN);
    m.ED_Static_IP_address.setText(c.before);
    m.ED_Static_Netmask.setText("255.255.255.0");
    auto* field = widget<QLineEdit>("ED_Static_IP_address");
    EXPECT_EQ(field->text(), fromCp949(shownAddress(c.before)));
    switch (c.arrival) {
        case Arrival::Tab:
            widget("RG_Network_type_2")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            break;
        case Arrival::Click:
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
            break;
        case Arrival::Program:
            m.ED_Static_IP_address.setFocus();
            break;
    }
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), field->text());
    if (c.home) {
        QTest::keyClick(field, Qt::Key_Home);
    }
    QTest::keyClicks(field, QString::fromLatin1(c.typed));
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_EQ(m.ED_Static_IP_address.text(), c.held);
    const QList<QByteArray> typedScript = configurationScript(m);
    m.ED_Static_IP_address.setText(toCp949(c.shown));
    EXPECT_EQ(typedScript, configurationScript(m));
    saveScreenshot(window, QStringLiteral("address_%1").arg(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Typing, TypingOverAnAddressTest,
    ::testing::Values(AddressCase{"TabThenTyped", "192.168.10.20", Arrival::Tab, false, "10.1.2.30",
                                  "10.1.2.30", "10 .1  .2  .30 "},
                      AddressCase{"ClickThenTyped", "192.168.10.20", Arrival::Click, false,
                                  "10.1.2.30", "10.1.2.30", "10 .1  .2  .30 "},
                      AddressCase{"HomeThenTypedOver", "192.168.10.20", Arrival::Program, true,
                                  "10.1.2.30", "10.1.2.30", "10 .1  .2  .30 "},
                      AddressCase{"DigitsOnlyFillTheGroups", "10.1.2.30", Arrival::Tab, false,
                                  "192168100254", "192.168.100.254", "192.168.100.254"},
                      AddressCase{"IntoAnEmptyField", "", Arrival::Tab, false, "172.16.0.1",
                                  "172.16.0.1", "172.16 .0  .1  "},
                      AddressCase{"LettersAreNotTyped", "", Arrival::Tab, false, "1a0.b2", "10.2..",
                                  "10 .2  .   .   "}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// A pasted address is read as the address it stands for; leaving the field shows it as the
// script will send it.
TEST_F(MainWindowKeysTest, APastedOrUnfinishedAddressIsShownAsItGoesOut) {
    TF_zorv_config_main& m = main();
    showPage(m.Tab_LAN);
    auto* field = widget<QLineEdit>("ED_PPPoE_DNS");
    m.ED_PPPoE_DNS.setFocus();
    QApplication::clipboard()->setText(QStringLiteral(" 168.126.63.1\n"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m.ED_PPPoE_DNS.text(), QByteArray("168.126.63 .1  "));
    EXPECT_EQ(field->text(), QStringLiteral("168.126.63.1"));
    field->selectAll();
    QTest::keyClicks(field, "172.16");
    EXPECT_EQ(field->text(), QStringLiteral("172.16.."));
    widget("ED_PPPoE_ID")->setFocus();
    EXPECT_EQ(field->text(), QStringLiteral("172.16.."));
    EXPECT_EQ(m.ED_PPPoE_DNS.text(), QByteArray("172.16 .   .   "));
    m.ED_PPPoE_DNS.setText("");
    EXPECT_TRUE(field->text().isEmpty());
}
