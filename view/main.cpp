#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/U_zorv_config_main.h"
#include "app/program.h"
#include "app/window_set.h"
#include "link/connection_memory.h"
#include "platform/termination.h"
#include "view/file_dialog_window.h"
#include "view/form_window.h"
#include "view/message_box_dialog.h"

int main(int argc, char** argv) {
    // Answered before the window system is opened, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zorv-config %s\n", ZORV_VERSION);
            return 0;
        }
    }
    QApplication application(argc, argv);
    // The toolkit's own texts (the buttons of a message box) in the system's language, as the
    // language file gives the window's.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&toolkitTexts);
    }
    MessageBoxDialog boxes;
    setMessageBoxService(&boxes);
    FileDialogWindow files;
    setFileDialogService(&files);

    // The user's settings keep the last connection between runs.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zorv-config"),
                       QStringLiteral("zorv-config"));
    setConnectionMemory(&settings);
    WindowSet windows;
    std::vector<std::unique_ptr<FormWindow>> views;
    for (Form* form : windows.forms()) {
        views.push_back(std::make_unique<FormWindow>(form));
    }
    // Ended by the system (a logout, a kill): close as the close handler does, without asking.
    quitOnTermination([] { F_zorv_config_main->FormClose(); });
    const int result = runProgram();
    views.clear();
    setMessageBoxService(nullptr);
    setFileDialogService(nullptr);
    setConnectionMemory(nullptr);
    return result;
}
