/*
 * Handles the command line, then connects the models to their real windows and runs the program.
 * Options that print or write a file return before QApplication exists. After that the dialog
 * services and the connection memory are registered, the window models are created, and a
 * FormWindow is made for each form. The objects are locals of main, shared through registered
 * pointers, so the order of set-up and teardown matters.
 */
#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/U_zorv_config_main.h"
#include "app/connection_memory.h"
#include "app/program.h"
#include "app/window_set.h"
#include "i18n/language_texts.h"
#include "runtime/termination.h"
#include "toolkit/message_box.h"
#include "toolkit/row_choice.h"
#include "toolkit/search_box.h"
#include "view/file_dialog_window.h"
#include "view/form_window.h"
#include "view/message_box_dialog.h"
#include "view/row_choice_dialog.h"
#include "view/search_box_dialog.h"
#include "view/toolkit_language.h"

namespace {

// Goes to standard output when asked for with --help, and to standard error when the arguments are
// wrong.
const char* const kUsage =
    "usage: zorv-config [FILE | --help | --version | --write-language ko|en FILE]\n"
    "\n"
    "Opens the window that links to a Zorv VoIP gateway over a serial line or TCP, reads its\n"
    "settings, and saves and restarts it. The captions and messages come from language.cfg\n"
    "in the folder it runs in (the Korean default is written there when there is none).\n"
    "\n"
    "  FILE                         open a configuration script (as Export and zorv-cli get\n"
    "                               write them) with no gateway: Save writes it back, and\n"
    "                               Connect offers its differences from the gateway read\n"
    "  --help                       print this text and exit\n"
    "  --version                    print the version and exit\n"
    "  --write-language ko|en FILE  write a complete language file (every key, in Korean or\n"
    "                               English) to FILE for a translator to start from, and exit\n"
    "\n"
    "The options need no display. See zorv-config(1).\n";

// zorv-config --write-language ko|en FILE: a complete language file for a translator to
// start from. Runs without a display.
int writeLanguage(int argc, char** argv) {
    // The count is tested first, so argv[2] and argv[3] are read only when they exist.
    const bool korean = argc == 4 && std::strcmp(argv[2], "ko") == 0;
    const bool english = argc == 4 && std::strcmp(argv[2], "en") == 0;
    if (!korean && !english) {
        std::fprintf(stderr, "usage: zorv-config --write-language ko|en FILE\n");
        // Exit status 2 means wrong usage, here and in main; 1 means that the file could not be
        // written.
        return 2;
    }
    QString error;
    if (!writeLanguageFile(korean ? Language::Korean : Language::English,
                           QString::fromLocal8Bit(argv[3]), &error)) {
        std::fprintf(stderr, "zorv-config: %s: %s\n", argv[3], error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the window system is opened, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        // The whole line is searched, so --help or --version wins even after a file name or
        // --write-language.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zorv-config %s\n", ZORV_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // Recognised only as the first argument. After a file name it falls to the argument check
    // below, which prints the usage text.
    if (argc >= 2 && std::strcmp(argv[1], "--write-language") == 0) {
        return writeLanguage(argc, argv);
    }
    QApplication application(argc, argv);
    // What the toolkit's own options leave: at most a configuration script to open.
    const QStringList arguments = application.arguments().mid(1);
    // A single argument with a leading dash is taken for an unknown option, not for a file.
    if (arguments.size() > 1 || (!arguments.isEmpty() && arguments[0].startsWith('-'))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    MessageBoxDialog boxes;
    // The service is registered by address, so the dialog object must outlive every use; the same
    // holds for the others below.
    setMessageBoxService(&boxes);
    FileDialogWindow files;
    setFileDialogService(&files);
    RowChoiceDialog rowChoices;
    setRowChoiceService(&rowChoices);
    SearchBoxDialog searches;
    setSearchBoxService(&searches);

    // The user's settings keep the last connection between runs.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zorv-config"),
                       QStringLiteral("zorv-config"));
    setConnectionMemory(&settings);
    WindowSet windows;
    std::vector<std::unique_ptr<FormWindow>> views;
    for (Form* form : windows.forms()) {
        // The window keeps a plain pointer to its form, so the window set must outlive the views.
        // A form that is already visible is shown right here, by the constructor.
        views.push_back(std::make_unique<FormWindow>(form));
    }
    // Ended by the system (a logout, a kill): close as the close handler does, without asking.
    quitOnTermination([] { F_zorv_config_main->FormClose(); });
    // The toolkit's own texts follow the language file, read as the main window shows.
    QTimer::singleShot(0, &application, [] { useToolkitLanguage(); });
    if (!arguments.isEmpty()) {
        // Runs from the event loop, after this start-up code has finished. The path is copied into
        // the lambda.
        QTimer::singleShot(0, &application,
                           [path = arguments[0]] { F_zorv_config_main->openScriptFile(path); });
    }
    const int result = runProgram();
    // The windows go first, while their forms and the services still exist.
    views.clear();
    // The registered pointers aim at locals of this function, so they are cleared before those are
    // destroyed on return.
    setMessageBoxService(nullptr);
    setFileDialogService(nullptr);
    setRowChoiceService(nullptr);
    setSearchBoxService(nullptr);
    setConnectionMemory(nullptr);
    return result;
}
