/*
 * Walks through the main window's pages and saves a screenshot of each, then one with the cover
 * back in place. The fixture wraps the form in a FormWindow before showing it, and the test drives
 * the form while the pictures are taken from the window.
 */
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "tests/support/find_widget.h"
#include "tests/support/screenshot.h"
#include "tests/support/window_test.h"
#include "view/form_window.h"
#include "view/grid_widget.h"

namespace {

class MainWindowViewTest : public WindowTest {
protected:
    void SetUp() override {
        window = std::make_unique<FormWindow>(&main());
        main().show();
    }

    template <typename W>
    W* widget(const char* name) {
        return findWidget<W>(*window, name);
    }

    static void save(QWidget& w, const QString& name) { saveScreenshot(w, name); }

    std::unique_ptr<FormWindow> window;
};

}  // namespace

TEST_F(MainWindowViewTest, EveryPageRendersWithItsControls) {
    // P_main lies over the pages, so it is hidden for their pictures and shown again for the last
    // one.
    main().P_main.hide();
    for (int i = 0; i < main().PageControl1.pages().size(); ++i) {
        main().PageControl1.setActivePageIndex(i);
        QApplication::processEvents();
        save(*window, QStringLiteral("page_%1_%2")
                          .arg(i)
                          .arg(QString::fromLatin1(main().PageControl1.pages()[i]->name())));
    }
    main().P_main.show();
    main().PageControl1.setActivePage(&main().Tab_LAN);
    save(*window, QStringLiteral("main_window_covered"));
}
