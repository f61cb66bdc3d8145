#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "tests/support/main_window_test.h"

namespace {

// The main window after a read, active, typed into with the keyboard.
class EditHistoryViewTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        emit session().readFinished();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QAction* action(const char* name) {
        for (QAction* a : window->actions()) {
            if (a->objectName() == QLatin1String(name)) {
                return a;
            }
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
};

}  // namespace

// Ctrl+Z in a field undoes the window's last edit, also one on another page, not the field's
// own typing; Ctrl+Y redoes it. The context menu offers both while they can do something.
TEST_F(EditHistoryViewTest, CtrlZInAFieldUndoesAcrossPagesAndCtrlYRedoes) {
    ASSERT_TRUE(action("undo1") && action("redo1"));
    EXPECT_FALSE(action("undo1")->isEnabled());
    showPage(main().Tab_VoIP);
    auto* h323 = widget<QLineEdit>(QStringLiteral("ED_H323_ID"));
    h323->setFocus();
    QTest::keyClicks(h323, QStringLiteral("office"));
    QApplication::processEvents();
    showPage(main().Tab_LAN);
    auto* login = widget<QLineEdit>(QStringLiteral("ED_PPPoE_ID"));
    login->setFocus();
    QTest::keyClicks(login, QStringLiteral("user9"));
    QApplication::processEvents();
    EXPECT_TRUE(action("undo1")->isEnabled());

    QTest::keyClick(login, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(login->text(), QString());
    EXPECT_EQ(h323->text(), QStringLiteral("office"));
    QTest::keyClick(login, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(main().PageControl1.activePage(), &main().Tab_VoIP);
    EXPECT_EQ(h323->text(), QString());
    EXPECT_EQ(window->focusWidget(), h323);
    EXPECT_FALSE(action("undo1")->isEnabled());
    EXPECT_TRUE(action("redo1")->isEnabled());

    QTest::keyClick(h323, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(h323->text(), QStringLiteral("office"));
}

// A dialog has no undo of its own: there Ctrl+Z undoes the field's typing, as fields do.
TEST_F(EditHistoryViewTest, InADialogCtrlZUndoesTheFieldsOwnTyping) {
    FormWindow connection(&conn());
    conn().show();
    conn().RB_TCP.click();
    auto* host = findWidget<QLineEdit>(connection, QStringLiteral("ED_host"));
    host->setFocus();
    host->clear();
    QTest::keyClicks(host, QStringLiteral("gw"));
    QTest::keyClick(host, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(host->text(), QStringLiteral("gw"));
    conn().hide();
}
