#pragma once

#include <functional>

#include "platform/control.h"

class Button;

// A top-level window. Closing only hides it; the object lives for the whole run.
class Form : public Control {
    Q_OBJECT
public:
    enum Border { FixedDialog, Sizeable };
    enum Placement { ScreenCentre, AtPosition };

    explicit Form(const char* name);

    Border border() const { return m_border; }
    Placement placement() const { return m_placement; }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    void setFrame(Border border, Placement placement, bool alwaysOnTop);

    Button* defaultButton() const { return m_defaultButton; }
    void setDefaultButton(Button* button);

    // Closes the window as its close box does: OnCloseQuery may refuse; otherwise the
    // window hides and OnClose runs. Closing only hides; the object lives on.
    void close();

    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnClose;

private:
    Border m_border = FixedDialog;
    Placement m_placement = ScreenCentre;
    bool m_alwaysOnTop = false;
    Button* m_defaultButton = nullptr;
};

class Panel : public Control {
    Q_OBJECT
public:
    enum Bevel { Raised, None };
    Panel(Control* parent, const char* name, Bevel bevel = Raised);
    Bevel bevel() const { return m_bevel; }

private:
    Bevel m_bevel;
};

class Label : public Control {
    Q_OBJECT
public:
    Label(Control* parent, const char* name) : Control(Kind::Label, parent, name) {}
};

class Button : public Control {
    Q_OBJECT
public:
    Button(Control* parent, const char* name) : Control(Kind::Button, parent, name) {}

    // The operator's click: runs OnClick through the dispatch boundary, only while the
    // button can be pressed.
    void click();

    std::function<void()> OnClick;
};

class Edit : public Control {
    Q_OBJECT
public:
    Edit(Control* parent, const char* name) : Control(Kind::Edit, parent, name) {}

    QByteArray text() const { return m_text; }
    void setText(const QByteArray& text);

    bool password() const { return m_password; }
    void setPassword(bool password);

    // A character typed by the operator; the handler may change it, NUL swallows it.
    // Returns the character to insert.
    char keyPress(char key);

    std::function<void(char&)> OnKeyPress;

private:
    QByteArray m_text;
    bool m_password = false;
};

// A multi-line text area kept as a list of lines.
class Memo : public Control {
    Q_OBJECT
public:
    Memo(Control* parent, const char* name) : Control(Kind::Memo, parent, name) {}

    const QList<QByteArray>& lines() const { return m_lines; }
    QByteArray text() const;
    void append(const QByteArray& line);
    void clear();
    // The operator's edit of the whole text.
    void setText(const QByteArray& text);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

signals:
    void lineAppended(const QByteArray& line);
    void linesReset();

private:
    QList<QByteArray> m_lines;
    bool m_readOnly = false;
};
