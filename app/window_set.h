#pragma once

#include <QList>
#include <memory>

class Form;
class TF_zorv_config_main;
class TF_Connection;
class TF_Debug;
class TF_Login;

// Creates the four windows in their order, makes them reachable by their names, and
// destroys them together, so every run (and every test) starts with a fresh set.
class WindowSet {
public:
    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // The windows in their order of creation.
    QList<Form*> forms() const;

private:
    std::unique_ptr<TF_zorv_config_main> m_main;
    std::unique_ptr<TF_Connection> m_connection;
    std::unique_ptr<TF_Debug> m_debug;
    std::unique_ptr<TF_Login> m_login;
};
