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
