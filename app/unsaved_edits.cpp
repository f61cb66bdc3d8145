#include "app/U_zorv_config_main.h"
#include "gateway/script_writer.h"

// The pages count as edited when the script they would save differs from the one they held
// after the last read or save.
void TF_zorv_config_main::rememberPages() {
    m_lastReadScript = configurationScript(*this);
}

bool TF_zorv_config_main::hasUnsavedEdits() const {
    return !m_lastReadScript.isEmpty() && configurationScript(*this) != m_lastReadScript;
}
