/*
 * Keeps a grid's texts column by column, each beside a one-word short form that settles most
 * comparisons. setCell() and setCellsWhere() skip a cell that already holds the text and hand the
 * others to store(), which writes the cell and emits cellChanged. Both arrays of a column must
 * stay as long as the row count.
 */
#include "toolkit/string_grid.h"

// "Hi" gives 0x0200000000006948: length 2 in the top byte, 'H' (0x48) in the lowest. That top byte
// is at most 7, so no short text equals kLongText; an empty text gives 0, the form new rows start
// with.
quint64 StringGrid::Column::shortForm(const QByteArray& text) {
    if (text.size() > 7) {
        return kLongText;
    }
    quint64 form = quint64(text.size()) << 56;
    for (qsizetype i = 0; i < text.size(); ++i) {
        form |= quint64(quint8(text[i])) << (8 * i);
    }
    return form;
}

// m_rowCount must stay declared before m_columns, whose arrays are sized from it.
StringGrid::StringGrid(Control* parent, const char* name, int columns)
    : Control(Kind::StringGrid, parent, name),
      m_colCount(columns),
      m_columns(columns, Column{QList<QByteArray>(m_rowCount), QList<quint64>(m_rowCount)}) {}

void StringGrid::setRowCount(int rows) {
    rows = qMax(1, rows);
    if (rows == m_rowCount) {
        return;
    }
    m_rowCount = rows;
    for (Column& column : m_columns) {
        column.texts.resize(rows);
        column.shortForms.resize(rows);
    }
    notifyChanged(Aspect::Rows);
}

QByteArray StringGrid::cell(int col, int row) const {
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_colCount) {
        return {};
    }
    return m_columns[col].texts[row];
}

// Needs indices in range. Text and form change together, before the signal, so that a handler
// reads the new cell.
void StringGrid::store(int col, int row, const QByteArray& text, quint64 textForm) {
    Column& column = m_columns[col];
    column.texts[row] = text;
    column.shortForms[row] = textForm;
    if (auto* events = static_cast<StringGridEvents*>(eventsIfFollowed())) {
        emit events->cellChanged(col, row);
    }
}

void StringGrid::setCell(int col, int row, const QByteArray& text) {
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_colCount) {
        return;
    }
    const quint64 form = Column::shortForm(text);
    if (!m_columns[col].holds(row, text, form)) {
        store(col, row, text, form);
    }
}

void StringGrid::setCellsWhere(int keyCol, const QByteArray& key, int col, const QByteArray& text,
                               int firstRow) {
    if (keyCol < 0 || keyCol >= m_colCount || col < 0 || col >= m_colCount) {
        return;
    }
    const quint64 keyForm = Column::shortForm(key);
    const quint64 textForm = Column::shortForm(text);
    const Column& keys = std::as_const(m_columns)[keyCol];
    const Column& targets = std::as_const(m_columns)[col];
    for (int row = qMax(0, firstRow); row < m_rowCount; ++row) {
        if (keys.holds(row, key, keyForm) && !targets.holds(row, text, textForm)) {
            store(col, row, text, textForm);
        }
    }
}

void StringGrid::setFixed(int cols, int rows) {
    m_fixedCols = cols;
    m_fixedRows = rows;
    notifyChanged(Aspect::Options);
}

void StringGrid::setFixedColor(const ColorHint& color) {
    assign(m_fixedColor, color, Aspect::Options);
}

void StringGrid::setColWidths(const QList<int>& widths) {
    assign(m_colWidths, widths, Aspect::Options);
}

void StringGrid::setRowHeight(int height) {
    assign(m_rowHeight, height, Aspect::Options);
}

bool StringGrid::editable(int col, int row) const {
    return enabled() && col == m_editableCol && row >= m_fixedRows && row < rowCount();
}

// events() and store() cast to StringGridEvents, so the object made here must be one.
std::unique_ptr<ControlEvents> StringGrid::makeEvents() {
    return std::make_unique<StringGridEvents>();
}
