/*
 * Shows the main, connection and login windows with Korean texts, compares a few captions and
 * saves a screenshot of each. The forms hold the texts and the FormWindow widgets are asked for
 * them as Unicode, so the comparison covers the path from the language file to the screen.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/U_login.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"
#include "view/form_window.h"

namespace {

// The windows with the default language file, as a Korean operator sees them.
class KoreanViewTest : public WindowTest {
protected:
    TestDirectory dir{false};
};

}  // namespace

TEST_F(KoreanViewTest, TheWindowsShowTheDefaultKoreanTexts) {
    FormWindow mainWindow(&main());
    FormWindow connection(&conn());
    FormWindow login(F_Login);
    // The captions are read after this call, and language.cfg must exist by then; without it the
    // comparisons below would not speak for the file's texts.
    main().show();
    ASSERT_TRUE(QFile::exists(dir.filePath("language.cfg")));

    auto* tabs = mainWindow.findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(1), QString("WAN"));
    EXPECT_EQ(tabs->tabText(4), QString::fromUtf8("서비스"));
    EXPECT_EQ(mainWindow.findChild<QPushButton*>("BB_Connect")->text(), QString::fromUtf8("접속"));
    main().P_main.hide();
    saveScreenshot(mainWindow, "korean_main_window");

    conn().show();
    EXPECT_EQ(connection.findChild<QPushButton*>("BB_Connect")->text(), QString::fromUtf8("확인"));
    EXPECT_EQ(connection.findChild<QLabel*>("L_Host")->text(), QString::fromUtf8("호스트"));
    saveScreenshot(connection, "korean_connection_dialog");

    F_Login->show();
    EXPECT_EQ(login.findChild<QLabel*>("L_Login_ID")->text(), QString::fromUtf8("로그인명"));
    saveScreenshot(login, "korean_login_dialog");
}
