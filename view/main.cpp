#include <QApplication>
#include <memory>
#include <vector>

#include "app/program.h"
#include "app/window_set.h"
#include "view/form_window.h"
#include "view/message_box_dialog.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    MessageBoxDialog boxes;
    setMessageBoxService(&boxes);

    WindowSet windows;
    std::vector<std::unique_ptr<FormWindow>> views;
    for (Form* form : windows.forms()) {
        views.push_back(std::make_unique<FormWindow>(form));
    }
    const int result = runProgram();
    views.clear();
    setMessageBoxService(nullptr);
    return result;
}
