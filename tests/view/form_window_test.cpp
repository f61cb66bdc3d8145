/*
 * Checks the window that FormWindow puts around a form: its frame, late building of covered pages,
 * default button, text fields and close box. Each test binds a window to one form of the fixture's
 * window set and shows it through the model, not through the widget. Input then goes in through Qt
 * events or widget calls, and the outcome is read from the model, the widget or both.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "tests/support/find_widget.h"
#include "tests/support/screenshot.h"
#include "tests/support/window_test.h"
#include "view/form_window.h"

namespace {

class FormWindowTest : public WindowTest {};

}  // namespace

TEST_F(FormWindowTest, TheMainWindowShowsItsFrameAndButtonBar) {
    FormWindow window(&main());
    main().show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QString("VoIP Gateway Zorv Configuration"));
    EXPECT_EQ(window.size(), QSize(510, 339));
    auto* connect = findWidget<QPushButton>(window, "BB_Connect");
    auto* disconnect = findWidget<QPushButton>(window, "BB_Disconnect");
    auto* save = findWidget<QPushButton>(window, "BB_Save");
    ASSERT_TRUE(connect && disconnect && save);
    EXPECT_EQ(connect->text(), QString("Connect"));
    EXPECT_TRUE(connect->isVisible());
    EXPECT_FALSE(disconnect->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->geometry(), QRect(280, 6, 73, 26));
    // The widgets were looked up once above and must follow later changes in the model; they are
    // not fetched again.
    main().BB_Connect.hide();
    main().BB_Disconnect.show();
    main().BB_Save.setEnabled(true);
    EXPECT_FALSE(connect->isVisible());
    EXPECT_TRUE(disconnect->isVisible());
    EXPECT_TRUE(save->isEnabled());
    saveScreenshot(window, "main_window");
}

TEST_F(FormWindowTest, ThePageUnderTheCoverIsBuiltWhenTheCoverLifts) {
    FormWindow window(&main());
    main().show();
    QApplication::processEvents();
    // repaint() paints at once, so the check below covers a window that really has been painted
    // with the cover still on.
    window.repaint();
    const QString field = QStringLiteral("RG_Network_type");
    ASSERT_EQ(main().PageControl1.pages()[main().PageControl1.activePageIndex()], &main().Tab_LAN);
    EXPECT_EQ(window.findChild<QWidget*>(field), nullptr) << "not painted, not built";

    main().P_main.hide();
    // This one paint must both build the page's controls and draw them; no events are handled
    // before the picture is taken.
    window.repaint();
    auto* group = window.findChild<QWidget*>(field);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isVisible());
    // What the window shows: the page's controls, drawn in the pass that built them.
    const QImage shown = window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
    // grab() renders the widgets anew, so it serves as the reference for what the earlier paint
    // should have left on the screen.
    const QImage expected = window.grab().toImage();
    // Both pictures show the whole window, so the group's rectangle is mapped to window
    // coordinates and only that part is compared.
    const QRect area(group->mapTo(&window, QPoint(0, 0)), group->size());
    EXPECT_EQ(shown.copy(area), expected.copy(area));
    saveScreenshot(window, "main_window_front_page");
}

TEST_F(FormWindowTest, EnterRunsTheDefaultButtonAndClicksReachTheModel) {
    FormWindow window(&main());
    main().show();
    int connects = 0, exits = 0;
    // Replaces the forms' own handlers with counters, so neither connecting nor exiting takes
    // place.
    main().BB_Connect.OnClick = [&] { ++connects; };
    main().BB_Exit.OnClick = [&] { ++exits; };
    // The key goes to the window and not to a button, so a count of one means that the default
    // button was found and run.
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::mouseClick(findWidget<QPushButton>(window, "BB_Exit"), Qt::LeftButton);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(exits, 1);
}

TEST_F(FormWindowTest, TheDebugConsoleMirrorsItsTraceAndTakesTypedCommands) {
    FormWindow window(&debug());
    debug().show();
    session().sendCommand("get-wan\r");
    auto* display = findWidget<QPlainTextEdit>(window, "Display");
    auto* edit = findWidget<QLineEdit>(window, "Edit1");
    ASSERT_TRUE(display && edit);
    // The command's carriage return stays in the model's line, as the check of lines().last()
    // below shows, but must not appear in the text area.
    EXPECT_EQ(display->toPlainText(), QString("Send_Message : get-wan"));
    QTest::keyClicks(edit, "get-lan");
    EXPECT_EQ(debug().Edit1.text(), QByteArray("get-lan"));
    QTest::mouseClick(findWidget<QPushButton>(window, "Button2"), Qt::LeftButton);
    EXPECT_EQ(debug().Display.lines().last(), QByteArray("Send_Message : get-lan\r"));
    EXPECT_EQ(display->toPlainText(), QString("Send_Message : get-wan\nSend_Message : get-lan"));
    QTest::mouseClick(findWidget<QPushButton>(window, "Button1"), Qt::LeftButton);
    EXPECT_TRUE(display->toPlainText().isEmpty());
    // The trace fills the window above the button panel, whatever its size.
    window.resize(400, 600);
    // QRect's bottom() is top + height - 1, so adding 1 gives the first row below the text area.
    // Equality with the panel's top means neither gap nor overlap.
    EXPECT_EQ(display->geometry().bottom() + 1,
              findWidget<QWidget>(window, "Panel2")->geometry().top());
    EXPECT_EQ(display->width(), window.contentsRect().width());
    saveScreenshot(window, "debug_console");
}

TEST_F(FormWindowTest, SingleLineEditorsDropPastedLineBreaks) {
    FormWindow window(&debug());
    debug().show();
    auto* edit = findWidget<QLineEdit>(window, "Edit1");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->insert("get-wan\r\nreboot-system");
    // Sends the signal by hand, so that a handler connected to it takes the text over to the model
    // whether or not insert() has emitted it.
    emit edit->textEdited(edit->text());
    // Commands end with a carriage return, so a break kept in the field could turn one line of
    // input into two commands.
    EXPECT_FALSE(debug().Edit1.text().contains('\r'));
    EXPECT_FALSE(debug().Edit1.text().contains('\n'));
}

TEST_F(FormWindowTest, TheCloseBoxHidesADialogThroughItsModel) {
    FormWindow window(&conn());
    conn().show();
    EXPECT_TRUE(window.isVisible());
    window.close();
    // Both sides are checked because hiding only the widget would leave the model claiming that
    // the dialog is still open.
    EXPECT_FALSE(conn().visible());
    EXPECT_FALSE(window.isVisible());
}
