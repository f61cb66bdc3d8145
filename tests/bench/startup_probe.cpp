/*
 * Times how long a process takes to put its first window on screen and reports that together with
 * its peak memory. The argument minimal selects a single form with one button; otherwise the whole
 * window set is built, each form with its own view. A zero timer then paints the chosen view,
 * prints one line and ends the event loop.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/process_memory.h"
#include "tests/support/test_directory.h"
#include "view/form_window.h"

// Time to the first shown main window and peak memory, for the utility's four windows or
// for one minimal window built the same way.
int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    TestDirectory directory;
    FakeMessageBoxes boxes;
    // Read after QApplication is built, which removes the arguments it handles itself from argc
    // and argv.
    const bool minimal = argc > 1 && QByteArray(argv[1]) == "minimal";
    std::unique_ptr<WindowSet> windows;
    std::unique_ptr<Form> form;
    // Declared after the forms, so the views are destroyed before the forms they were built on.
    std::vector<std::unique_ptr<FormWindow>> views;
    FormWindow* shown = nullptr;
    if (minimal) {
        form = std::make_unique<Form>("Minimal");
        form->setBounds(0, 0, 510, 339);
        new Button(form.get(), "OK");
        views.push_back(std::make_unique<FormWindow>(form.get()));
        shown = views.back().get();
        form->show();
    } else {
        windows = std::make_unique<WindowSet>();
        for (Form* f : windows->forms()) {
            views.push_back(std::make_unique<FormWindow>(f));
        }
        shown = views.front().get();
        F_zorv_config_main->show();
    }
    QTimer::singleShot(0, shown, [&] {
        shown->repaint();
        std::printf("%s shown_ms=%.2f peak_kb=%lld\n", minimal ? "minimal" : "zorv-config",
                    static_cast<double>(clock.nsecsElapsed()) / 1e6,
                    static_cast<long long>(processMemoryKb("VmHWM")));
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}
