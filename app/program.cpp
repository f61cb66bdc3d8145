#include "app/program.h"

#include <QCoreApplication>

#include "app/U_zorv_config_main.h"

int runProgram() {
    // Closing the main window ends the program, after its own close handler.
    const auto formClose = F_zorv_config_main->OnClose;
    F_zorv_config_main->OnClose = [formClose] {
        formClose();
        QCoreApplication::exit(0);
    };
    F_zorv_config_main->show();
    return QCoreApplication::exec();
}
