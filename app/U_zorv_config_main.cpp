#include "app/U_zorv_config_main.h"

TF_zorv_config_main* F_zorv_config_main = nullptr;

TF_zorv_config_main::TF_zorv_config_main() : Form("F_zorv_config_main") {
    setCaption("VoIP Gateway Zorv Configuration");
    setBounds(0, 0, 510, 339);
    setFrame(Form::FixedDialog, Form::ScreenCentre, false);
    setColor({ColorHint::ButtonFace, 0});
    setFont({FontHint::SansSerif, 11, false, {}});

    Panel2.setBounds(0, 302, 510, 37);
    BB_Connect.setBounds(7, 6, 91, 25);
    BB_Connect.setCaption("Connect");
    BB_Disconnect.setBounds(7, 6, 91, 25);
    BB_Disconnect.setCaption("Disconnect");
    BB_Disconnect.hide();
    BB_Save.setBounds(280, 6, 73, 26);
    BB_Save.setCaption("Save");
    BB_Save.setEnabled(false);
    BB_Restart.setBounds(356, 6, 73, 26);
    BB_Restart.setCaption("Restart");
    BB_Restart.setEnabled(false);
    BB_Exit.setBounds(432, 6, 73, 26);
    BB_Exit.setCaption("Exit");
    setDefaultButton(&BB_Connect);

    P_main.setBounds(0, 350, 514, 220);

    M_State_Info.setBounds(8, 8, 481, 162);
    M_State_Info.setReadOnly(true);
    M_State_Info.setColor(ColorHint::custom(rgb(0, 0, 0)));
    M_State_Info.setFont({FontHint::Terminal, 13, false, ColorHint::custom(rgb(255, 255, 255))});
}
