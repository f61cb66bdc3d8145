#pragma once

#include <QFrame>

class Form;
class ControlHost;

// The real window of a form model: its frame, place and size, default button, menu
// shortcuts and close box. Shown and hidden as the model's visible state says.
class FormWindow : public QFrame {
    Q_OBJECT
public:
    explicit FormWindow(Form* form);

    Form* form() const { return m_form; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply();

    Form* m_form;
    ControlHost* m_host;
    bool m_placed = false;
    bool m_wasVisible = false;
};
