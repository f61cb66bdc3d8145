#pragma once

#include "platform/controls.h"

// The main window: the button bar, the cover panel over the settings pages and the status
// text area.
class TF_zorv_config_main : public Form {
    Q_OBJECT
public:
    TF_zorv_config_main();

    Panel Panel2{this, "Panel2"};
    Button BB_Connect{&Panel2, "BB_Connect"};
    Button BB_Disconnect{&Panel2, "BB_Disconnect"};
    Button BB_Save{&Panel2, "BB_Save"};
    Button BB_Restart{&Panel2, "BB_Restart"};
    Button BB_Exit{&Panel2, "BB_Exit"};
    Panel P_main{this, "P_main"};
    Memo M_State_Info{this, "M_State_Info"};
};

extern TF_zorv_config_main* F_zorv_config_main;
