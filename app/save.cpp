#include "app/U_zorv_config_main.h"

void TF_zorv_config_main::BB_SaveClick() {
    // A refusal comes back as a failure, with its page, field and box.
    if (m_session.save()) {
        BB_Save.setEnabled(false);
    }
}
