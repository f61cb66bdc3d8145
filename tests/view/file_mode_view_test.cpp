#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "configuration/script_file.h"
#include "tests/support/main_window_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_directory.h"
#include "toolkit/text_codec.h"
#include "tools/gateway-sim/gateway_config.h"

namespace {

// The main window with the default Korean language file, a script file opened in it.
class FileModeViewTest : public MainWindowTest {
protected:
    void SetUp() override {
        main().show();
        window = std::make_unique<FormWindow>(&main());
        QFile file(korean.filePath(QStringLiteral("branch.cfg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# model ZV-200\n# version 2.36.12\n" +
                   joinScriptLines(gwsim::printScript(gwsim::GatewayConfig::sample())));
        file.close();
        main().openScriptFile(file.fileName());
        QApplication::processEvents();
    }

    TestDirectory korean{false};
};

}  // namespace

// The pages show the file with no gateway, and the banner says which file it is.
TEST_F(FileModeViewTest, ThePagesShowTheFileAndTheBannerNamesIt) {
    auto* notice = widget<QLabel>(QStringLiteral("L_Last_Read"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("branch.cfg")));
    EXPECT_FALSE(widget<QWidget>(QStringLiteral("P_main"))->isVisible());
    showPage(main().Tab_VoIP);
    EXPECT_EQ(widget<QLineEdit>(QStringLiteral("ED_H323_ID"))->text(), QStringLiteral("zorv-gw"));
    saveScreenshot(*window, QStringLiteral("file-open-korean"));
}
