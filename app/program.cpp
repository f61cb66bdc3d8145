#include "app/program.h"

#include <QCoreApplication>

#include "app/U_zorv_config_main.h"

int runProgram() {
    F_zorv_config_main->OnClose = [] { QCoreApplication::quit(); };
    F_zorv_config_main->show();
    return QCoreApplication::exec();
}
