#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include "app/setting_titles.h"
#include "tests/support/main_window_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_directory.h"
#include "tests/support/when_shown.h"
#include "toolkit/text_codec.h"
#include "view/search_box_dialog.h"

namespace {

// The main window with the default Korean language file, its cover lifted, active.
class SettingSearchViewTest : public MainWindowTest {
protected:
    void SetUp() override {
        setSearchBoxService(&dialogs);
        MainWindowTest::SetUp();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        setSearchBoxService(nullptr);
        MainWindowTest::TearDown();
    }

    TestDirectory korean{false};
    SearchBoxDialog dialogs;
};

}  // namespace

// Ctrl+F, a few letters of the name, Enter: the page is open and the field has the keyboard.
TEST_F(SettingSearchViewTest, CtrlFTypingAndEnterReachTheField) {
    auto* address = widget<QLineEdit>(QStringLiteral("ED_Static_IP_address"));
    EXPECT_EQ(address->toolTip(), fromCp949(settingDescription("wan.ip")));
    // The tip as the pointer resting on the field shows it.
    showPage(main().Tab_LAN);
    auto* pppoe = widget<QLineEdit>(QStringLiteral("ED_PPPoE_ID"));
    QToolTip::showText(pppoe->mapToGlobal(QPoint(10, 10)), pppoe->toolTip(), pppoe);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            saveScreenshot(*top, QStringLiteral("field-tip-korean"));
        }
    }
    QToolTip::hideText();
    QObject context;
    QStringList listed;
    whenShown(QStringLiteral("SearchBox"), &context, [&](QWidget* dialog) {
        auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("Typed"));
        auto* hits = dialog->findChild<QTableWidget*>(QStringLiteral("Hits"));
        ASSERT_TRUE(typed && hits);
        EXPECT_EQ(dialog->focusWidget(), typed);
        // Korean comes in as an input method commits it.
        typed->insert(QStringLiteral("게이트키퍼"));
        const int gatekeeperGroup = hits->rowCount();
        typed->clear();
        typed->insert(QStringLiteral("보조 gk"));
        for (int row = 0; row < hits->rowCount(); ++row) {
            listed << hits->item(row, 1)->text();
        }
        saveScreenshot(*dialog, QStringLiteral("search-box-korean"));
        // The whole gatekeeper group lists under its caption's first word.
        EXPECT_EQ(gatekeeperGroup, 4);
        QTest::keyClick(typed, Qt::Key_Return);
        if (dialog->isVisible()) {
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(listed.value(0), QStringLiteral("h323.gatekeeper2"));
    EXPECT_EQ(main().PageControl1.activePage(), &main().Tab_VoIP);
    QApplication::processEvents();
    ASSERT_NE(window->focusWidget(), nullptr);
    EXPECT_EQ(window->focusWidget()->objectName(), QStringLiteral("ED_Gatekeeper_IP2"));
    saveScreenshot(*window, QStringLiteral("search-opened-korean"));
}

// Escape closes the search and leaves the page as it was.
TEST_F(SettingSearchViewTest, EscapeLeavesThePageAsItWas) {
    QObject context;
    whenShown(QStringLiteral("SearchBox"), &context, [](QWidget* dialog) {
        auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("Typed"));
        QTest::keyClicks(typed, QStringLiteral("sip.server1"));
        QTest::keyClick(typed, Qt::Key_Escape);
    });
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(main().PageControl1.activePage(), &main().Tab_LAN);
}
