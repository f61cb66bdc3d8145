/*
 * Lays out the main window once: the bands from top to bottom, the buttons, the cover with its
 * labels, and the menu captions. It also sets the starting state, with nothing connected, read or
 * edited: what belongs to a later state starts hidden or disabled. The handlers of the class then
 * show and enable these same controls.
 */
#include "app/U_zorv_config_main.h"
#include "toolkit/placing.h"

void TF_zorv_config_main::buildFrame() {
    setCaption("VoIP Gateway Zorv Configuration");
    setBounds(0, 0, 510, 339);
    setFrame(Form::FixedDialog, Form::ScreenCentre, false);
    setColor({ColorHint::ButtonFace, 0});
    setFont({FontHint::SansSerif, 11, false, {}});

    // The bands stack without a gap: 81 + 6 + 215 + 37 = 339, the height given to setBounds. A
    // change to one height has to be taken up by another.
    place(Panel1, 0, 0, 510, 81);
    Panel1.setAlign(Control::Align::Top);
    place(IMG_ALL_UP_TAV, 0, -1, 517, 83);
    place(IMG_Zorv_Setup, -4, -2, 517, 83);
    place(IMG_DIAL_UP, 0, -2, 517, 83);
    place(Panel3, 0, 81, 510, 6);
    Panel3.setAlign(Control::Align::Top);
    place(PageControl1, 0, 87, 510, 215);
    PageControl1.setAlign(Control::Align::Client);

    place(Panel2, 0, 302, 510, 37);
    Panel2.setAlign(Control::Align::Bottom);
    place(BB_Connect, 7, 6, 91, 25, "Connect");
    // Shares Connect's rectangle, so just one of the two may be visible at a time; Connect is the
    // one at the start.
    place(BB_Disconnect, 7, 6, 91, 25, "Disconnect");
    BB_Disconnect.hide();
    place(BB_Save, 280, 6, 73, 26, "Save");
    // openScriptFile enables Save once a file fills the pages; BB_SaveClick disables it again
    // after a save to the gateway succeeds.
    BB_Save.setEnabled(false);
    place(BB_Restart, 356, 6, 73, 26, "Restart");
    BB_Restart.setEnabled(false);
    place(BB_Exit, 432, 6, 73, 26, "Exit");
    setDefaultButtons({&BB_Connect, &BB_Disconnect});
    setEnterMovesOnWithin(&PageControl1);

    place(P_main, 0, 350, 514, 220);
    place(Image2, 0, 0, 517, 229);
    place(P_State, 0, 203, 512, 17);
    P_State.hide();
    place(Gauge1, 0, 0, 512, 17);
    Gauge1.setAlign(Control::Align::Client);
    // The cover's words: white on the picture, and in a dark strip what it waits for.
    place(L_Cover_Text, 0, 128, 514, 22, Msg_Cover_Text);
    L_Cover_Text.setFont({FontHint::SansSerif, 14, false, ColorHint::custom(rgb(255, 255, 255))});
    // Both strips take the same place on the cover, so they are meant to be shown one at a time.
    for (Label* strip : {&L_Read_Progress, &L_Restart_Wait}) {
        place(*strip, 0, 166, 514, 30);
        strip->setFont({FontHint::SansSerif, 15, true, ColorHint::custom(rgb(255, 255, 255))});
        strip->setColor(ColorHint::custom(rgb(10, 28, 64)));
        strip->hide();
    }
    place(L_Last_Read, 0, 59, 510, 22);
    L_Last_Read.setFont({FontHint::SansSerif, 12, true, ColorHint::custom(rgb(64, 40, 0))});
    L_Last_Read.setColor(ColorHint::custom(rgb(255, 226, 140)));
    L_Last_Read.hide();
    // Fixed size, so that the text is centred across the full width placed above, whatever its
    // length.
    for (Label* label : {&L_Cover_Text, &L_Read_Progress, &L_Restart_Wait, &L_Last_Read}) {
        label->setAutoSize(false);
        label->setCentred(true);
    }

    debug1.setCaption("debug");
    debug1.hide();
    for (MenuItem* item : {&nextPage1, &previousPage1, &pageDown1, &pageUp1}) {
        item->hide();
    }
    export1.setCaption("Export...");
    import1.setCaption("Import...");
    search1.setCaption("Find a setting...");
    open1.setCaption("Open...");
    undo1.setCaption("Undo");
    redo1.setCaption("Redo");
    undo1.setEnabled(false);
    redo1.setEnabled(false);
}
