#pragma once

#include <functional>

#include "toolkit/control.h"

class Button;

// A top-level window. Closing only hides it; the object lives for the whole run.
// A window is a Qt object as well: its handlers and timers live as long as it does.
class Form : public QObject, public Control {
    Q_OBJECT
public:
    enum Border { FixedDialog, Sizeable };
    enum Placement { ScreenCentre, AtPosition };

    explicit Form(const char* name);

    // A window's children are its controls.
    using Control::children;

    Border border() const { return m_border; }
    Placement placement() const { return m_placement; }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    void setFrame(Border border, Placement placement, bool alwaysOnTop);

    // The button Enter presses: the first visible one of the default buttons.
    Button* defaultButton() const;
    void setDefaultButtons(const QList<Button*>& buttons);
    // Enter in a field inside this control (a page of tab pages, when it is one) moves to the
    // next field there and presses no button: a field full of edits is no place for Enter to
    // end the connection. Enter elsewhere presses the focused or the default button.
    Control* enterMovesOnWithin() const { return m_enterMovesOnWithin; }
    void setEnterMovesOnWithin(Control* area) {
        assign(m_enterMovesOnWithin, area, Aspect::Options);
    }
    // The button Escape presses, when the window has one.
    Button* cancelButton() const { return m_cancelButton; }
    void setCancelButton(Button* button) { assign(m_cancelButton, button, Aspect::Options); }

    // A key with its modifier flags, as the menu shortcuts code it (Ctrl 0x4000 plus the key
    // code). Runs the menu item with that shortcut, shown or hidden; false when none has it.
    bool shortcut(int code);

    // Closes the window as its close box does: OnCloseQuery may refuse; otherwise the
    // window hides and OnClose runs. Closing only hides; the object lives on.
    void close();

    void setVisible(bool visible) override;

    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnClose;
    // Runs each time the window is shown.
    std::function<void()> OnShow;

private:
    Border m_border = FixedDialog;
    Placement m_placement = ScreenCentre;
    bool m_alwaysOnTop = false;
    QList<Button*> m_defaultButtons;
    Button* m_cancelButton = nullptr;
    Control* m_enterMovesOnWithin = nullptr;
};
