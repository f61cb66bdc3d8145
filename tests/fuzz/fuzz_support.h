#pragma once

#include <QCoreApplication>
#include <memory>

#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "link/U_connection.h"
#include "link/U_debug.h"
#include "platform/message_box.h"

// One window set for the whole run, message boxes answered quietly with their first button.
class FuzzWorld : public MessageBoxService {
public:
    static FuzzWorld& get() {
        static FuzzWorld world;
        return world;
    }

    MsgResult show(const QByteArray&, const QByteArray&, MsgIcon, MsgButtons buttons) override {
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }

    // What one input may have grown is cut back, so that inputs do not pile up.
    void reset() {
        F_Debug->Display.clear();
        F_zorv_config_main->M_State_Info.clear();
        F_zorv_config_main->SG_VoIP_Phone_number.setRowCount(2);
        TF_Connection& c = *F_Connection;
        c.argc = 0;
        c.Token_Buffer.clear();
        c.Voice_Port_Count = c.Pots_Peer_Count = c.Pattern_Count = 0;
        c.Link_Type = 0;
    }

private:
    FuzzWorld() {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        setMessageBoxService(this);
        windows = std::make_unique<WindowSet>();
    }

    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<WindowSet> windows;
};
