/*
 * Gives each kind of control its rules for two ways in: assignments by the program and actions of
 * the operator. Actions such as click, pick and selectPage first check that the control can be
 * used, then run handlers through dispatch. Assignments to check boxes, radio buttons and radio
 * groups call OnClick directly, so an exception there reaches the assigning code. Where a change
 * runs a handler, the new state is stored first, so the handler already reads it.
 */
#include "platform/controls.h"

#include "platform/dispatch.h"

Form::Form(const char* name) : Control(Kind::Form, nullptr, name) {
    // A control starts visible, a form hidden. OnShow is still empty here, so nothing runs.
    setVisible(false);
}

void Form::setFrame(Border border, Placement placement, bool alwaysOnTop) {
    m_border = border;
    m_placement = placement;
    m_alwaysOnTop = alwaysOnTop;
    emit changed();
}

Button* Form::defaultButton() const {
    for (Button* button : m_defaultButtons) {
        if (button->visible()) {
            return button;
        }
    }
    return nullptr;
}

void Form::setDefaultButtons(const QList<Button*>& buttons) {
    assign(m_defaultButtons, buttons);
}

bool Form::shortcut(int code) {
    // The first item with the code wins. One without a handler still uses up the key: the result
    // is true and later items are not tried.
    for (MenuItem* item : findChildren<MenuItem*>()) {
        if (item->shortcut() == code) {
            if (item->OnClick) {
                dispatch(item->OnClick);
            }
            return true;
        }
    }
    return false;
}

void Form::setVisible(bool visible) {
    // Taken before the base call overwrites the flag; showing a form that is already visible does
    // not run OnShow again.
    const bool showing = visible && !this->visible();
    Control::setVisible(visible);
    if (showing && OnShow) {
        dispatch(OnShow);
    }
}

void Form::close() {
    // Starts true so that a form without OnCloseQuery closes. The handler gets the flag by
    // reference, and its answer is ready when dispatch returns.
    bool canClose = true;
    if (OnCloseQuery) {
        dispatch([&] { OnCloseQuery(canClose); });
    }
    if (!canClose) {
        return;
    }
    hide();
    if (OnClose) {
        dispatch(OnClose);
    }
}

Panel::Panel(Control* parent, const char* name, Bevel bevel)
    : Control(Kind::Panel, parent, name), m_bevel(bevel) {}

void Button::click() {
    if (!enabled() || !visible() || !OnClick) {
        return;
    }
    dispatch(OnClick);
}

const QByteArray Edit::kEmptyAddress = "   .   .   .   ";

QByteArray Edit::alignToAddress(const QByteArray& text) {
    const QList<QByteArray> pieces = text.split('.');
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            out += '.';
        }
        out += pieces.value(i).left(3).leftJustified(3, ' ');
    }
    return out;
}

void Edit::setText(const QByteArray& text) {
    assign(m_text, m_addressMask ? alignToAddress(text) : text);
}

void Edit::setAddressMask(bool addressMask) {
    // Must be set before setText, which reads it to decide on the layout. Switching the mask on
    // lays out the text already held; switching it off leaves that text padded.
    m_addressMask = addressMask;
    setText(m_text);
    emit changed();
}

void Edit::setPassword(bool password) {
    assign(m_password, password);
}

char Edit::keyPress(char key) {
    if (OnKeyPress) {
        // The key is captured by reference, so what the handler writes into it is what gets
        // returned.
        dispatch([&] { OnKeyPress(key); });
    }
    return key;
}

void Edit::exit() {
    if (OnExit) {
        dispatch(OnExit);
    }
}

QByteArray Memo::text() const {
    return m_lines.join('\n');
}

void Memo::append(const QByteArray& line) {
    m_lines.append(line);
    emit lineAppended(line);
}

void Memo::clear() {
    if (m_lines.isEmpty()) {
        return;
    }
    m_lines.clear();
    emit linesReset();
}

void Memo::setText(const QByteArray& text) {
    // Splitting an empty array would give one empty line; an empty text has to leave no lines, as
    // clear() does.
    m_lines = text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    emit linesReset();
}

void Memo::setReadOnly(bool readOnly) {
    assign(m_readOnly, readOnly);
}

void CheckBox::setChecked(bool checked) {
    // Only a real change gets past assign, so assigning the held state again does not run OnClick.
    if (assign(m_checked, checked) && OnClick) {
        OnClick();
    }
}

void CheckBox::click() {
    if (enabled() && visible()) {
        dispatch([this] { setChecked(!m_checked); });
    }
}

void RadioButton::setChecked(bool checked) {
    if (checked == m_checked) {
        return;
    }
    // Only direct children of the same parent form a group. The others are cleared before this one
    // is set, so a follower of changed() does not see two checked at once, and OnClick runs when
    // the group has settled.
    if (checked && parentControl()) {
        for (Control* sibling : parentControl()->children()) {
            auto* other = qobject_cast<RadioButton*>(sibling);
            if (other && other != this && other->m_checked) {
                other->m_checked = false;
                emit other->changed();
            }
        }
    }
    m_checked = checked;
    emit changed();
    if (checked && OnClick) {
        OnClick();
    }
}

void RadioButton::click() {
    if (enabled() && visible()) {
        dispatch([this] { setChecked(true); });
    }
}

void RadioGroup::setItems(const QList<QByteArray>& items) {
    assign(m_items, items);
}

void RadioGroup::setItem(int index, const QByteArray& caption) {
    if (index >= 0 && index < m_items.size() && m_items[index] != caption) {
        m_items[index] = caption;
        emit changed();
    }
}

void RadioGroup::setColumns(int columns) {
    assign(m_columns, columns);
}

void RadioGroup::setItemIndex(int index) {
    // The index is not checked against the items here; click() does that for the operator. Going
    // back to -1 is a change too and runs OnClick.
    if (assign(m_itemIndex, index) && OnClick) {
        OnClick();
    }
}

void RadioGroup::initItemIndex(int index) {
    assign(m_itemIndex, index);
}

void RadioGroup::click(int index) {
    if (enabled() && visible() && index >= 0 && index < m_items.size()) {
        dispatch([this, index] { setItemIndex(index); });
    }
}

void TabSheet::setTabVisible(bool visible) {
    assign(m_tabVisible, visible);
}

QList<TabSheet*> PageControl::pages() const {
    QList<TabSheet*> out;
    // Page indexes count the TabSheet children alone, in the order they were made, hidden tabs
    // included.
    for (Control* child : children()) {
        if (auto* page = qobject_cast<TabSheet*>(child)) {
            out.append(page);
        }
    }
    return out;
}

TabSheet* PageControl::activePage() const {
    // value() gives nullptr when there is no page at that index, as in a control without pages.
    return pages().value(m_active);
}

void PageControl::setActivePageIndex(int index) {
    if (index >= 0 && index < pages().size()) {
        assign(m_active, index);
    }
}

void PageControl::setActivePage(TabSheet* page) {
    // A page of another control gives index -1, which setActivePageIndex ignores.
    setActivePageIndex(pages().indexOf(page));
}

void PageControl::selectPage(int index) {
    const QList<TabSheet*> all = pages();
    // Stricter than setActivePageIndex, which lets the program open a page whose tab is hidden.
    // Picking the page already shown does not run OnChange.
    if (!enabled() || index < 0 || index >= all.size() || !all[index]->tabVisible() ||
        index == m_active) {
        return;
    }
    assign(m_active, index);
    if (OnChange) {
        dispatch(OnChange);
    }
}

StringGrid::StringGrid(Control* parent, const char* name, int columns)
    : Control(Kind::StringGrid, parent, name), m_colCount(columns) {
    // A grid is made with one empty row, and setRowCount never goes below one.
    m_cells.append(QList<QByteArray>(columns));
}

void StringGrid::setRowCount(int rows) {
    rows = qMax(1, rows);
    if (rows == m_cells.size()) {
        return;
    }
    m_cells.resize(rows);
    // New rows arrive without columns. Each row must hold m_colCount cells, because cell() and
    // setCell() check the column against that number and not against the row's length.
    for (QList<QByteArray>& row : m_cells) {
        row.resize(m_colCount);
    }
    emit changed();
}

QByteArray StringGrid::cell(int col, int row) const {
    if (row < 0 || row >= m_cells.size() || col < 0 || col >= m_colCount) {
        return {};
    }
    return m_cells[row][col];
}

void StringGrid::setCell(int col, int row, const QByteArray& text) {
    // The range tests come first, so the comparison with the held text indexes only existing
    // cells.
    if (row < 0 || row >= m_cells.size() || col < 0 || col >= m_colCount ||
        m_cells[row][col] == text) {
        return;
    }
    m_cells[row][col] = text;
    emit cellChanged(col, row);
}

void StringGrid::setFixed(int cols, int rows) {
    m_fixedCols = cols;
    m_fixedRows = rows;
    emit changed();
}

void StringGrid::setFixedColor(const ColorHint& color) {
    assign(m_fixedColor, color);
}

void StringGrid::setColWidths(const QList<int>& widths) {
    assign(m_colWidths, widths);
}

void StringGrid::setRowHeight(int height) {
    assign(m_rowHeight, height);
}

bool StringGrid::editable(int col, int row) const {
    // The editable column is -1 until set, which matches no valid column. With column 2 set, one
    // fixed row and five rows in all, rows 1 to 4 of column 2 can be edited.
    return enabled() && col == m_editableCol && row >= m_fixedRows && row < rowCount();
}

void Gauge::setProgress(int progress) {
    // Clamping here also covers addProgress: 30 added to 90 stops at 100.
    assign(m_progress, qBound(0, progress, 100));
}

void ComboBox::setItems(const QList<QByteArray>& items) {
    assign(m_items, items);
}

void ComboBox::setText(const QByteArray& text) {
    // A text missing from the list clears the choice instead of keeping the old one.
    assign(m_text, m_items.contains(text) ? text : QByteArray());
}

void ComboBox::pick(int index) {
    if (!enabled() || index < 0 || index >= m_items.size()) {
        return;
    }
    assign(m_text, m_items[index]);
    // Runs even when the item picked is the one already shown, unlike selectPage.
    if (OnChange) {
        dispatch(OnChange);
    }
}
