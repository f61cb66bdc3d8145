/*
 * Checks the window's settings, then either shows the refusal found or starts the save exchange
 * with the gateway.
 */
#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "platform/message_box.h"
#include "writer/save_checks.h"

void TF_zorv_config_main::BB_SaveClick() {
    TF_Connection& c = *F_Connection;
    // Cleared even when the save is then refused.
    c.Status_Mode = false;
    if (const std::optional<SaveRefusal> refusal = findSaveRefusal(*this)) {
        PageControl1.setActivePage(refusal->page);
        if (refusal->field) {
            refusal->field->setFocus();
        }
        messageBox(refusal->message, "Warning", MsgIcon::Warning);
        return;
    }
    c.beginSave();
}
