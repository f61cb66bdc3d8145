#pragma once

#include <QFrame>

#include "toolkit/control.h"

class Form;
class ControlHost;

// The real window of a form model: its frame, place and size, default button, menu
// shortcuts and close box. Shown and hidden as the model's visible state says. Its widgets
// are built when it is first shown: a dialog that is never opened costs nothing.
class FormWindow : public QFrame {
    Q_OBJECT
public:
    explicit FormWindow(Form* form);

    Form* form() const { return m_form; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(Control::Aspect aspect);
    void applyVisible();
    void buildOnce();
    // Enter in a field of the area the form names: focus to the next field there. False when
    // the focus is elsewhere.
    bool moveOnWithinFields();

    Form* m_form;
    ControlHost* m_host;
    bool m_built = false;
    bool m_placed = false;
    bool m_wasVisible = false;
};
