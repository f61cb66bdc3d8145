#pragma once

#include <functional>

#include "toolkit/canvas.h"
#include "toolkit/control.h"

// What a grid tells those who mirror it, beside what every control does.
class StringGridEvents : public ControlEvents {
    Q_OBJECT
signals:
    void cellChanged(int col, int row);
};

// A string grid: rows of text cells, fixed rows and columns in the fixed colour, column 2
// editable in place. Cutting the row count drops rows and their contents.
class StringGrid : public Control {
public:
    StringGrid(Control* parent, const char* name, int columns);

    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }
    void setRowCount(int rows);
    QByteArray cell(int col, int row) const;
    void setCell(int col, int row, const QByteArray& text);
    // Sets column `col` to `text` in every row from `firstRow` on whose column `keyCol` holds
    // exactly `key`; one pass, for grids of many rows.
    void setCellsWhere(int keyCol, const QByteArray& key, int col, const QByteArray& text,
                       int firstRow);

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
    void setEditableColumn(int col) { assign(m_editableCol, col, Aspect::Options); }

    std::function<void(Canvas&, int col, int row, const CellRect&, bool selected)> OnDrawCell;

    StringGridEvents* events() { return static_cast<StringGridEvents*>(Control::events()); }

protected:
    std::unique_ptr<ControlEvents> makeEvents() override;

private:
    int m_colCount;
    // Column by column, so that looking down one column reads one array. Beside each text
    // its short form (`shortForm()`), so that most comparisons never leave that array.
    struct Column {
        // A text of up to seven bytes as one word, its length in the top byte; every longer
        // text has the one form kLongText and is compared byte by byte.
        static constexpr quint64 kLongText = ~quint64{0};
        static quint64 shortForm(const QByteArray& text);

        QList<QByteArray> texts;
        QList<quint64> shortForms;

        bool holds(int row, const QByteArray& text, quint64 textForm) const {
            return shortForms[row] == textForm && (textForm != kLongText || texts[row] == text);
        }
    };
    void store(int col, int row, const QByteArray& text, quint64 textForm);

    int m_rowCount = 1;
    QList<Column> m_columns;
    int m_fixedCols = 0;
    int m_fixedRows = 0;
    ColorHint m_fixedColor;
    QList<int> m_colWidths;
    int m_rowHeight = 17;
    int m_editableCol = -1;
};
