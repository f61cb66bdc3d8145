#include "app/window_set.h"

#include "app/U_connection.h"
#include "app/U_debug.h"
#include "app/U_login.h"
#include "app/U_zorv_config_main.h"
#include "toolkit/ui_texts.h"

WindowSet::WindowSet() {
    // The texts are made before the set, so that they are still there when it goes, even
    // when both live until the program exits.
    uiTexts();
    m_main = std::make_unique<TF_zorv_config_main>();
    F_zorv_config_main = m_main.get();
    m_connection = std::make_unique<TF_Connection>(m_main->session());
    F_Connection = m_connection.get();
    m_debug = std::make_unique<TF_Debug>();
    F_Debug = m_debug.get();
    m_login = std::make_unique<TF_Login>();
    F_Login = m_login.get();
    m_main->watchSession();
}

WindowSet::~WindowSet() {
    // The links close without raising events as their objects go.
    m_login.reset();
    F_Login = nullptr;
    m_debug.reset();
    F_Debug = nullptr;
    m_connection.reset();
    F_Connection = nullptr;
    m_main.reset();
    F_zorv_config_main = nullptr;
    // The next set starts with the built-in texts, as this one did.
    uiTexts() = UiTexts();
}

QList<Form*> WindowSet::forms() const {
    return {m_main.get(), m_connection.get(), m_debug.get(), m_login.get()};
}
