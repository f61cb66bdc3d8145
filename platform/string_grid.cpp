#include "platform/string_grid.h"

StringGrid::StringGrid(Control* parent, const char* name, int columns)
    : Control(Kind::StringGrid, parent, name), m_colCount(columns) {
    m_cells.append(QList<QByteArray>(columns));
}

void StringGrid::setRowCount(int rows) {
    rows = qMax(1, rows);
    if (rows == m_cells.size()) {
        return;
    }
    const int before = m_cells.size();
    m_cells.resize(rows);
    // Only the new rows need their cells; a grid grown row by row stays linear.
    for (int row = before; row < rows; ++row) {
        m_cells[row].resize(m_colCount);
    }
    emit changed(Aspect::Rows);
}

QByteArray StringGrid::cell(int col, int row) const {
    if (row < 0 || row >= m_cells.size() || col < 0 || col >= m_colCount) {
        return {};
    }
    return m_cells[row][col];
}

void StringGrid::setCell(int col, int row, const QByteArray& text) {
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
    emit changed(Aspect::Options);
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
    // With one fixed row and five rows in all, rows 1 to 4 qualify; an editable column of -1
    // matches no real column.
    return enabled() && col == m_editableCol && row >= m_fixedRows && row < rowCount();
}
