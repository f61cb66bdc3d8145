#pragma once

#include <QApplication>
#include <memory>

#include "tests/support/find_widget.h"
#include "tests/support/window_test.h"
#include "view/form_window.h"

// The main window on screen with its cover lifted, as after a read.
class MainWindowTest : public WindowTest {
protected:
    void SetUp() override {
        window = std::make_unique<FormWindow>(&main());
        main().show();
        main().P_main.hide();
    }

    template <typename W>
    W* widget(const QString& name) {
        return findWidget<W>(*window, name);
    }

    void showPage(TabSheet& page) {
        main().PageControl1.setActivePage(&page);
        QApplication::processEvents();
    }

    std::unique_ptr<FormWindow> window;
};
