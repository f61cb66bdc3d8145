/*
 * Gives window tests a fixture that owns scripted message boxes, scripted row choices and a window
 * set, and reaches the windows through their global pointers. The message texts are plain members
 * of the main window, so a test replaces them there.
 */
#pragma once

#include <gtest/gtest.h>

#include "app/U_connection.h"
#include "app/U_debug.h"
#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_row_choices.h"
#include "tests/support/wait.h"

// Short distinct texts for the messages tests look for, so that each box shown says which
// message it carries.
inline void useShortMessageTexts(TF_zorv_config_main& m) {
    m.Msg_No_Equipment = "no equipment";
    m.Msg_Input_Host = "input host";
    m.Msg_No_Host = "no host";
    m.Msg_Fill_All = "fill all";
    m.Msg_Bad_Login = "bad login";
    m.Msg_Save_Complete = "Save was complete";
    m.Msg_Restart_To_Apply = "Restart to apply";
    m.Msg_Setup_PPPoE = "setup pppoe";
    m.Msg_Setup_VoIP = "setup voip";
    m.Msg_Setup_Static_IP = "setup static ip";
    m.Msg_Gateway_Silent = "gateway silent";
    // %1 and %2 stay in the short texts, so a test can also check the values put into a message.
    m.Msg_Line_Flood = "line flood over %1 KiB";
    m.Msg_Link_Lost = "link lost";
    m.Msg_Save_Doubtful = "save doubtful:%1";
    m.Msg_Save_Unknown = "save unknown";
    m.Msg_No_Gateway_Serial = "no gateway on %1";
    m.Msg_Host_Not_Found = "not found %1";
    m.Msg_Host_Refused = "refused %1:%2";
    m.Msg_Host_Silent = "silent %1 for %2 s";
    m.Msg_Resolver_Silent = "no name server for %1 in %2 s";
    m.Msg_No_Descriptors = "no descriptors for %1";
    m.Msg_Serial_Missing = "missing %1";
    m.Msg_Serial_Denied = "denied %1";
    m.Msg_Serial_Failed = "failed %1: %2";
    m.Msg_Unsaved_Changes = "unsaved";
}

// A fresh window set with scripted message boxes and row choices.
class WindowTest : public ::testing::Test {
protected:
    // GoogleTest calls this before the members are destroyed, so the last posted events still find
    // the windows alive.
    void TearDown() override { drainPostedEvents(); }

    // Order matters: the windows are built after both fakes and destroyed before them.
    FakeMessageBoxes boxes;
    FakeRowChoices rowChoices;
    WindowSet windows;

    TF_zorv_config_main& main() { return *F_zorv_config_main; }
    TF_Connection& conn() { return *F_Connection; }
    GatewaySession& session() { return main().session(); }
    TF_Debug& debug() { return *F_Debug; }
};
