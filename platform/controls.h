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

    // The button Enter presses: the first visible one of the default buttons.
    Button* defaultButton() const;
    void setDefaultButtons(const QList<Button*>& buttons);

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

class GroupBox : public Control {
    Q_OBJECT
public:
    GroupBox(Control* parent, const char* name) : Control(Kind::GroupBox, parent, name) {}
};

class Label : public Control {
    Q_OBJECT
public:
    Label(Control* parent, const char* name) : Control(Kind::Label, parent, name) {}

    // Sized to its text by the view.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { assign(m_autoSize, autoSize); }

private:
    bool m_autoSize = false;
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

    // An address field: 15 characters, four slots of three digits or blanks with dots at
    // positions 4, 8 and 12. An assigned text is laid into the slots piece by piece.
    bool addressMask() const { return m_addressMask; }
    void setAddressMask(bool addressMask);
    static QByteArray alignToAddress(const QByteArray& text);
    static const QByteArray kEmptyAddress;

    // A character typed by the operator; the handler may change it, NUL swallows it.
    // Returns the character to insert.
    char keyPress(char key);

    std::function<void(char&)> OnKeyPress;
    // The input focus leaves the field.
    std::function<void()> OnExit;
    void exit();

private:
    QByteArray m_text;
    bool m_password = false;
    bool m_addressMask = false;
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

// A check box: notifies OnClick on every change of state, by click or by assignment.
class CheckBox : public Control {
    Q_OBJECT
public:
    CheckBox(Control* parent, const char* name) : Control(Kind::CheckBox, parent, name) {}

    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    // The operator's click: toggles.
    void click();

    std::function<void()> OnClick;

private:
    bool m_checked = false;
};

// A radio button: selecting it clears the radio buttons with the same parent without
// notifying them, then notifies OnClick; clearing notifies nothing.
class RadioButton : public Control {
    Q_OBJECT
public:
    RadioButton(Control* parent, const char* name) : Control(Kind::RadioButton, parent, name) {}

    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    void click();

    std::function<void()> OnClick;

private:
    bool m_checked = false;
};

// A radio group: a caption, items in columns and the selected index (-1 for none);
// notifies OnClick when the index changes.
class RadioGroup : public Control {
    Q_OBJECT
public:
    RadioGroup(Control* parent, const char* name) : Control(Kind::RadioGroup, parent, name) {}

    const QList<QByteArray>& items() const { return m_items; }
    void setItems(const QList<QByteArray>& items);
    void setItem(int index, const QByteArray& caption);
    int columns() const { return m_columns; }
    void setColumns(int columns);

    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);
    // Assigns the index without notifying, as a window's design does at creation.
    void initItemIndex(int index);
    void click(int index);

    std::function<void()> OnClick;

private:
    QList<QByteArray> m_items;
    int m_columns = 1;
    int m_itemIndex = -1;
};

class TabSheet : public Control {
    Q_OBJECT
public:
    TabSheet(Control* parent, const char* name) : Control(Kind::TabSheet, parent, name) {}

    bool tabVisible() const { return m_tabVisible; }
    void setTabVisible(bool visible);

private:
    bool m_tabVisible = true;
};

// Tab pages. A change of page made by the program notifies nothing; the operator's
// change notifies OnChange.
class PageControl : public Control {
    Q_OBJECT
public:
    PageControl(Control* parent, const char* name) : Control(Kind::PageControl, parent, name) {}

    QList<TabSheet*> pages() const;
    int activePageIndex() const { return m_active; }
    TabSheet* activePage() const;
    void setActivePageIndex(int index);
    void setActivePage(TabSheet* page);
    // The operator picks a page by its tab; hidden tabs cannot be picked.
    void selectPage(int index);

    std::function<void()> OnChange;

private:
    int m_active = 0;
};

// The rectangle of a grid cell; right and bottom are exclusive.
struct CellRect {
    int left, top, right, bottom;
};

// What a cell painter draws on.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual ColorHint brushColor() const = 0;
    virtual void setBrushColor(const ColorHint& color) = 0;
    virtual void setFontColor(const ColorHint& color) = 0;
    virtual void fillRect(const CellRect& rect) = 0;
    virtual int textWidth(const QByteArray& text) = 0;
    virtual void textOut(int x, int y, const QByteArray& text) = 0;
    // The interior filled with the brush, a one-pixel outline in the grid's line pen.
    virtual void rectangle(const CellRect& rect) = 0;
};

// A string grid: rows of text cells, fixed rows and columns in the fixed colour, column 2
// editable in place. Cutting the row count drops rows and their contents.
class StringGrid : public Control {
    Q_OBJECT
public:
    StringGrid(Control* parent, const char* name, int columns);

    int colCount() const { return m_colCount; }
    int rowCount() const { return m_cells.size(); }
    void setRowCount(int rows);
    QByteArray cell(int col, int row) const;
    void setCell(int col, int row, const QByteArray& text);

    int fixedCols() const { return m_fixedCols; }
    int fixedRows() const { return m_fixedRows; }
    void setFixed(int cols, int rows);
    ColorHint fixedColor() const { return m_fixedColor; }
    void setFixedColor(const ColorHint& color);
    QList<int> colWidths() const { return m_colWidths; }
    void setColWidths(const QList<int>& widths);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    // Whether the operator may edit this cell in place.
    bool editable(int col, int row) const;
    void setEditableColumn(int col) { assign(m_editableCol, col); }

    std::function<void(Canvas&, int col, int row, const CellRect&, bool selected)> OnDrawCell;

signals:
    void cellChanged(int col, int row);

private:
    int m_colCount;
    QList<QList<QByteArray>> m_cells;
    int m_fixedCols = 0;
    int m_fixedRows = 0;
    ColorHint m_fixedColor;
    QList<int> m_colWidths;
    int m_rowHeight = 17;
    int m_editableCol = -1;
};

class Gauge : public Control {
    Q_OBJECT
public:
    Gauge(Control* parent, const char* name) : Control(Kind::Gauge, parent, name) {}
    int progress() const { return m_progress; }
    void setProgress(int progress);
    void addProgress(int delta) { setProgress(m_progress + delta); }

private:
    int m_progress = 0;
};

// A picture, named by what it shows; the view draws it.
class Image : public Control {
    Q_OBJECT
public:
    Image(Control* parent, const char* name, const char* picture)
        : Control(Kind::Image, parent, name), m_picture(picture) {}
    QByteArray picture() const { return m_picture; }

private:
    QByteArray m_picture;
};

// An item of a window's popup menu, reached by its shortcut even while hidden.
class MenuItem : public Control {
    Q_OBJECT
public:
    MenuItem(Control* parent, const char* name, int shortcut)
        : Control(Kind::MenuItem, parent, name), m_shortcut(shortcut) {}
    int shortcut() const { return m_shortcut; }

    std::function<void()> OnClick;

private:
    int m_shortcut;
};

// A drop-down list without typing: the operator picks one of its items.
class ComboBox : public Control {
    Q_OBJECT
public:
    ComboBox(Control* parent, const char* name) : Control(Kind::ComboBox, parent, name) {}

    const QList<QByteArray>& items() const { return m_items; }
    void setItems(const QList<QByteArray>& items);
    QByteArray text() const { return m_text; }
    // The program's choice: shown only when the list holds it; notifies nothing.
    void setText(const QByteArray& text);
    // The operator picks an item: it is shown and OnChange runs.
    void pick(int index);

    std::function<void()> OnChange;

private:
    QList<QByteArray> m_items;
    QByteArray m_text;
};
