#include "app/U_zorv_config_main.h"
#include "configuration/setting_names.h"
#include "gateway/script_writer.h"

// The pages count as edited when the script they would save differs from the one they held
// after the last read or save.
void TF_zorv_config_main::rememberPages() {
    m_lastReadScript = configurationScript(*this);
    m_readValues = currentSettings(*this, true);
    m_history.start();
}

namespace {

// The page and the field that an undo or a redo changed, brought to the operator.
void showChanged(TF_zorv_config_main& m, Control* changed) {
    if (!changed) {
        return;
    }
    for (Control* c = changed; c; c = c->parentControl()) {
        if (auto* page = dynamic_cast<TabSheet*>(c)) {
            m.PageControl1.setActivePage(page);
        }
    }
    changed->setFocus();
}

}  // namespace

void TF_zorv_config_main::undo1Click() {
    showChanged(*this, m_history.undo());
}

void TF_zorv_config_main::redo1Click() {
    showChanged(*this, m_history.redo());
}

bool TF_zorv_config_main::hasUnsavedEdits() const {
    return !m_lastReadScript.isEmpty() && configurationScript(*this) != m_lastReadScript;
}
