/*
 * Drives the main window from both ends and checks that the other end follows: clicks, keys and
 * edits on widgets must reach the model and run its rules, and assignments to the model must show
 * in the widgets. Widgets are looked up by the name of their control, and a page is shown before
 * its controls are worked. The tests for tabs and the grid also check what differs between the
 * operator's action and the program's, and how cells are painted.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>

#include "tests/support/main_window_test.h"
#include "tests/support/screenshot.h"
#include "view/form_window.h"
#include "view/grid_widget.h"

namespace {

class BindingTest : public MainWindowTest {};

}  // namespace

TEST_F(BindingTest, EditsMirrorTheModelAndTypingReachesIt) {
    struct Case {
        Edit* model;
        TabSheet* page;
        const char* typed;
        // For a masked address the model keeps the blanks: seven digits typed as "1921681" fill
        // 192, 168 and the first place of the third group, giving "192.168.1  .   ". Letters are
        // refused, so "ab1" leaves just the 1.
        QByteArray held;
    };
    TF_zorv_config_main& m = main();
    const Case cases[] = {
        {&m.ED_PPPoE_ID, &m.Tab_LAN, "user", "user"},
        {&m.ED_PPPoE_Password, &m.Tab_LAN, "pw", "pw"},
        {&m.ED_PPPoE_DNS, &m.Tab_LAN, "1921681", "192.168.1  .   "},
        {&m.ED_PPPoE_DNS, &m.Tab_LAN, "ab1", "1  .   .   .   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model->name().constData());
        showPage(*c.page);
        auto* edit = widget<QLineEdit>(QString::fromLatin1(c.model->name()));
        ASSERT_NE(edit, nullptr);
        // Masked edits start from an empty address; plain ones first get a text, which is then
        // cleared from the widget and the model.
        c.model->setText(c.model->addressMask() ? "" : "before");
        edit->selectAll();
        // Drops the selection and puts the cursor in the first place of the mask, so that typing
        // fills it from the left.
        edit->setCursorPosition(0);
        if (!c.model->addressMask()) {
            edit->clear();
            c.model->setText("");
        }
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(c.model->text(), c.held);
        // Now from model to widget. An address assigned by the program shows without padding,
        // unlike one that is half typed.
        c.model->setText(c.model->addressMask() ? "10.0.0.1" : "set");
        EXPECT_EQ(edit->text(), c.model->addressMask() ? QString("10.0.0.1") : QString("set"));
        EXPECT_EQ(edit->echoMode(), c.model->password() ? QLineEdit::Password : QLineEdit::Normal);
    }
}

TEST_F(BindingTest, CheckBoxesRunTheirRuleOnAClickAndShowAssignments) {
    TF_zorv_config_main& m = main();
    showPage(m.Tab_Auto_upgrade);
    auto* box = widget<QCheckBox>("CK_auto_upgrade");
    auto* url = widget<QLineEdit>("ED_server_URL");
    ASSERT_TRUE(box && url);
    EXPECT_FALSE(url->isEnabled());
    // Aims at the indicator near the left edge, at half height; the middle of the widget may lie
    // beyond the text, where a click need not count.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_TRUE(m.CK_auto_upgrade.checked());
    EXPECT_TRUE(url->isEnabled());
    // The assignment has to run the same rule as the click, so the URL field is disabled again
    // without the operator doing anything.
    m.CK_auto_upgrade.setChecked(false);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(url->isEnabled());
    showPage(m.Tab_Service);
    auto* h323 = widget<QCheckBox>("CK_service_h323");
    ASSERT_NE(h323, nullptr);
    // Checked and disabled together: the operator sees the service as on but can't switch it off.
    EXPECT_FALSE(h323->isEnabled());
    EXPECT_TRUE(h323->isChecked());
}

TEST_F(BindingTest, RadioGroupsAndButtonsRunTheirRules) {
    TF_zorv_config_main& m = main();
    showPage(m.Tab_LAN);
    // The buttons of a radio group are named after the group and the item's index, so the suffix 2
    // must match itemIndex() below.
    auto* fixed = widget<QRadioButton>("RG_Network_type_2");
    ASSERT_NE(fixed, nullptr);
    QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(5, fixed->height() / 2));
    EXPECT_EQ(m.RG_Network_type.itemIndex(), 2);
    EXPECT_TRUE(widget<QGroupBox>("GB_Static_IP_address")->isVisible());
    EXPECT_FALSE(widget<QGroupBox>("GB_PPPoE")->isVisible());
    EXPECT_FALSE(widget<QRadioButton>("RG_Network_type_0")->isChecked());

    showPage(m.Tab_PC);
    auto* ip = widget<QRadioButton>("RB_IP");
    auto* pppoe = widget<QRadioButton>("RB_PPPoE");
    ASSERT_TRUE(ip && pppoe);
    EXPECT_FALSE(pppoe->isEnabled());
    QTest::mouseClick(ip, Qt::LeftButton, {}, QPoint(5, ip->height() / 2));
    EXPECT_TRUE(m.RB_IP.checked());
    EXPECT_FALSE(widget<QRadioButton>("RB_DHCP")->isChecked());

    showPage(m.Tab_VoIP);
    auto* protocols = widget<QGroupBox>("RG_Protocol");
    ASSERT_NE(protocols, nullptr);
    // The three protocol items stand side by side.
    const auto items = protocols->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->y(), items[2]->y());
    EXPECT_LT(items[0]->x(), items[1]->x());
    // Assigning the index must both tick the button and run the group's rule, which brings up
    // GB_SIP.
    m.RG_Protocol.setItemIndex(1);
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_TRUE(widget<QGroupBox>("GB_SIP")->isVisible());
}

TEST_F(BindingTest, TheOperatorsPageChangeRunsTheStatusMonitorButTheProgramsDoesNot) {
    TF_zorv_config_main& m = main();
    auto* tabs = widget<QTabWidget>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    // The first tab is hidden but still counted, so page numbers in the widget and in the model
    // stay the same.
    EXPECT_FALSE(tabs->isTabVisible(0));
    // Chosen by the program: the tab widget follows, but the timer must stay off.
    m.PageControl1.setActivePage(&m.Tab_Status_information);
    EXPECT_EQ(tabs->currentIndex(), 6);
    EXPECT_FALSE(m.T_State_Info.enabled());
    // Goes to another tab first, because QTabWidget sends no change signal when the current tab is
    // chosen again.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(6);
    EXPECT_EQ(m.PageControl1.activePageIndex(), 6);
    EXPECT_TRUE(m.T_State_Info.enabled());
    // The operator's change has also sent a request, which the console records with its closing
    // carriage return.
    EXPECT_EQ(debug().Display.lines().last(), QByteArray("Send_Message : get-wan-status\r"));
}

TEST_F(BindingTest, TheGaugeAndTheCoverFollowTheModel) {
    TF_zorv_config_main& m = main();
    auto* bar = widget<QProgressBar>("Gauge1");
    ASSERT_NE(bar, nullptr);
    // A widget counts as visible only when its ancestors are too, so the panels are shown before
    // the bar is checked.
    m.P_main.show();
    m.P_State.show();
    m.Gauge1.setProgress(57);
    EXPECT_EQ(bar->value(), 57);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(widget<QWidget>("P_main")->geometry(), QRect(0, 81, 514, 220));
    saveScreenshot(*window, "restart_wait");
}

TEST_F(BindingTest, LabelsShowTheirCaptions) {
    TF_zorv_config_main& m = main();
    showPage(m.Tab_About);
    m.L_model.setCaption("ZV-200");
    EXPECT_EQ(widget<QLabel>("L_model")->text(), QString("ZV-200"));
    EXPECT_EQ(widget<QLabel>("L_Zorv_Version")->text(), QString("v2.36"));
    EXPECT_TRUE(widget<QLabel>("L_model")->font().bold());
}

TEST_F(BindingTest, CtrlDelOnTheMainWindowOpensTheDebugConsole) {
    QTest::keyClick(window.get(), Qt::Key_Delete, Qt::ControlModifier);
    if (!debug().visible()) {
        // The offscreen platform may not route window shortcuts to an inactive window.
        QShortcut* shortcut = findShortcut(*window, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        ASSERT_NE(shortcut, nullptr);
        // Fires the shortcut's signal directly, so what is connected to it still runs when the key
        // press was not routed.
        emit shortcut->activated();
    }
    EXPECT_TRUE(debug().visible());
}

TEST_F(BindingTest, TheGridPaintsFixedCellsBlueAndNumbersOnTheBackground) {
    TF_zorv_config_main& m = main();
    showPage(m.Tab_VoIP);
    m.SG_VoIP_Phone_number.setRowCount(3);
    m.SG_VoIP_Phone_number.setCell(0, 1, "0/0");
    // Column first here, so this value is found at item(1, 2) in the widget. Row 0 and column 0
    // are the fixed cells; the last row is left empty.
    m.SG_VoIP_Phone_number.setCell(2, 1, "1001");
    auto* grid = widget<GridWidget>("SG_VoIP_Phone_number");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 2)->text(), QString("1001"));
    EXPECT_TRUE(grid->item(1, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(1, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(0, 2)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(grid->rowHeight(1), 17);
    EXPECT_EQ(grid->columnWidth(2), 110);

    auto pixelAt = [&](int row, int col) {
        // The viewport is grabbed afresh for each sample, because visualRect gives viewport
        // coordinates and the colours change during the test.
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, col));
        // Two pixels in from the lower left corner, to stay clear of the grid lines and the text.
        return image.pixelColor(cell.left() + 2, cell.bottom() - 2);
    };
    EXPECT_EQ(pixelAt(0, 2), QColor(214, 226, 248));
    EXPECT_EQ(pixelAt(1, 0), QColor(214, 226, 248));
    EXPECT_EQ(pixelAt(2, 2), grid->palette().color(QPalette::Base));
    // With this protocol the grid is disabled, and the same cell must change from the palette's
    // Base colour to Button.
    m.RG_Protocol.setItemIndex(2);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(pixelAt(2, 2), grid->palette().color(QPalette::Button));
    saveScreenshot(*window, "grid_mgcp");

    // An edit in place reaches the model.
    m.RG_Protocol.setItemIndex(0);
    grid->setCurrentCell(2, 2);
    grid->editItem(grid->item(2, 2));
    // The editor exists only while a cell is being edited and is a child of the viewport, so it is
    // looked up after editItem.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Changes the editor alone; the model gets the text once the delegate's commitData is emitted.
    editor->setText("2002");
    // Leaving the editor commits it, as Enter or a click elsewhere does.
    emit grid->itemDelegate()->commitData(editor);
    EXPECT_EQ(m.SG_VoIP_Phone_number.cell(2, 2), QByteArray("2002"));
}
