#pragma once

#include "view/control_host.h"

class Form;

// The real window of a form model: its frame, place and size, default button and close box.
// Shown and hidden as the model's visible state says.
class FormWindow : public ControlHost {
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
    bool m_placed = false;
};
