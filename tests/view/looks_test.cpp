/*
 * Checks how the windows look once drawn, by reading palettes, scroll positions, geometry and
 * pixels back from the real widgets. Each test wraps a toolkit form in a FormWindow or asks for
 * its pictures, changes the form through its own controls, then inspects the Qt side. The status
 * test builds on the fixture's refreshStatus, which replaces the memo's text in steps. Screenshots
 * are saved along the way, but the assertions do not use them.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

#include "tests/support/find_widget.h"
#include "tests/support/screenshot.h"
#include "tests/support/window_test.h"
#include "toolkit/image.h"
#include "view/form_window.h"
#include "view/pictures.h"

namespace {

class LooksTest : public WindowTest {
protected:
    // A status report as the gateway sends it every 20 seconds.
    void refreshStatus() {
        main().M_State_Info.clear();
        main().M_State_Info.append("");
        for (int i = 0; i < 120; ++i) {
            main().M_State_Info.append("status line " + QByteArray::number(i));
            if (i % 10 == 0) {
                QApplication::processEvents();
            }
        }
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(LooksTest, TheHostAndPortFieldsLookLikeEditsOnceTcpIsChosen) {
    FormWindow connection(&conn());
    conn().show();
    // The colour is read for the Active group by name, so the comparison does not depend on
    // whether the test window has the focus.
    const QColor normal = QApplication::palette().color(QPalette::Active, QPalette::Base);
    for (const char* name : {"ED_host", "ED_TCP"}) {
        auto* field = findWidget<QLineEdit>(connection, name);
        ASSERT_NE(field, nullptr);
        EXPECT_NE(field->palette().color(QPalette::Active, QPalette::Base), normal) << name;
    }
    conn().RB_TCP.click();
    for (const char* name : {"ED_host", "ED_TCP"}) {
        auto* field = findWidget<QLineEdit>(connection, name);
        EXPECT_TRUE(field->isEnabled()) << name;
        EXPECT_EQ(field->palette().color(QPalette::Active, QPalette::Base), normal) << name;
    }
    saveScreenshot(connection, QStringLiteral("connection_dialog_tcp_chosen"));
    // Going back to serial must take the edit look away again, not just leave it as TCP set it.
    conn().RB_Serial.click();
    EXPECT_NE(findWidget<QLineEdit>(connection, "ED_host")->palette().color(QPalette::Base),
              normal);
}

TEST_F(LooksTest, TheStatusPageKeepsTheReadingPlaceAndFollowsOnlyFromTheBottom) {
    FormWindow window(&main());
    main().show();
    main().P_main.hide();
    main().PageControl1.setActivePage(&main().Tab_Status_information);
    refreshStatus();
    auto* memo = findWidget<QPlainTextEdit>(window, "M_State_Info");
    ASSERT_NE(memo, nullptr);
    QScrollBar* bar = memo->verticalScrollBar();
    // With a range above 20, position 12 below is neither the top nor the bottom, so keeping it
    // differs from following the end.
    ASSERT_GT(bar->maximum(), 20);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a first report is followed to its end";

    bar->setValue(12);  // the operator scrolls up to read
    refreshStatus();
    EXPECT_EQ(bar->value(), 12);
    saveScreenshot(window, QStringLiteral("status_page_scrolled_up"));

    bar->setValue(bar->maximum());  // and back down to the end
    main().M_State_Info.append("one more line");
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    refreshStatus();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(LooksTest, TheDebugConsoleStaysInsideTheScreen) {
    FormWindow console(&debug());
    debug().show();
    ASSERT_NE(console.screen(), nullptr);
    const QRect area = console.screen()->availableGeometry();
    // On a screen as tall as the console, the containment check could pass without the window
    // having been fitted.
    ASSERT_LT(area.height(), debug().bounds().height())
        << "the test screen is smaller than the console's own height";
    EXPECT_TRUE(area.contains(console.geometry()))
        << "console at " << console.geometry().x() << "," << console.geometry().y() << " "
        << console.width() << "x" << console.height();
    saveScreenshot(console, QStringLiteral("debug_console_small_screen"));
}

TEST_F(LooksTest, EveryPictureIsBuiltInAndDrawnAtTheSizeItIsShown) {
    const auto opaquePixels = [](const QPixmap& pixmap) {
        const QImage image = pixmap.toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only alpha 255 counts, so a blank or merely translucent pixmap gives 0.
                opaque += qAlpha(image.pixel(x, y)) == 255;
            }
        }
        return opaque;
    };
    QList<Image*> images;
    for (Form* form : windows.forms()) {
        images += form->descendants<Image>();
    }
    // Without an image the loop would check nothing and still pass.
    ASSERT_FALSE(images.isEmpty());
    for (const Image* image : images) {
        SCOPED_TRACE(image->picture().toStdString());
        const QPixmap shown = picture(image->picture(), image->bounds().size());
        EXPECT_EQ(shown.size(), image->bounds().size());
        EXPECT_GT(opaquePixels(shown), 0);
    }
    const QPixmap scaled = picture("icon", QSize(64, 64));
    EXPECT_EQ(scaled.size(), QSize(64, 64));
    EXPECT_GT(opaquePixels(scaled), 0);
    // An unknown name still yields a pixmap of the requested 20 by 10, with no opaque pixel, so
    // the size alone does not prove that a picture exists.
    const QPixmap unknown = picture("no-such-picture", QSize(20, 10));
    EXPECT_EQ(unknown.size(), QSize(20, 10));
    EXPECT_EQ(opaquePixels(unknown), 0);
}
