/*
 * Shows a StringGrid model in a table widget. Items hold a copy of each cell's text and flags, but
 * painting goes past them: the delegate wraps the painter in a canvas and lets the model's
 * OnDrawCell draw. An edit is written straight to the model, whose cellChanged signal refreshes
 * the item. The constructor runs applyShape before reload, because loading a row puts items into
 * columns that must already exist.
 */
#include "view/grid_widget.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "toolkit/controls.h"
#include "toolkit/text_codec.h"
#include "view/cp949_validator.h"
#include "view/view_counters.h"
#include "view/widget_factory.h"

namespace {

// Lets the model's drawing code work on a QPainter. The text colour lives in the painter's pen,
// while the brush colour is kept as a hint and resolved against the palette at each drawing call.
class PainterCanvas : public Canvas {
public:
    PainterCanvas(QPainter& painter, const QPalette& palette, const QColor& linePen)
        : m_p(painter), m_palette(palette), m_linePen(linePen) {}

    ColorHint brushColor() const override { return m_brush; }
    void setBrushColor(const ColorHint& color) override { m_brush = color; }
    void setFontColor(const ColorHint& color) override { m_p.setPen(colorOf(color, m_palette)); }
    void fillRect(const CellRect& r) override {
        m_p.fillRect(toQt(r), colorOf(m_brush, m_palette));
    }
    int textWidth(const QByteArray& text) override {
        return m_p.fontMetrics().horizontalAdvance(fromCp949(text));
    }
    void textOut(int x, int y, const QByteArray& text) override {
        // The caller's y is the top of the text but drawText wants the baseline: y 10 with an
        // ascent of 12 draws at 22.
        m_p.drawText(QPoint(x, y + m_p.fontMetrics().ascent()), fromCp949(text));
    }
    void rectangle(const CellRect& r) override {
        // The pen holds the text colour, so it is put back after the outline; otherwise later text
        // would come out in the line colour.
        const QPen text = m_p.pen();
        m_p.setPen(m_linePen);
        m_p.setBrush(colorOf(m_brush, m_palette));
        // The right and bottom edges lie outside the rectangle, and a one-pixel outline reaches
        // one pixel past the width given to drawRect. For 0 to 50 the width is 49, which paints
        // pixels 0 to 49.
        m_p.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
        m_p.setPen(text);
    }

private:
    static QRect toQt(const CellRect& r) {
        return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    QPainter& m_p;
    QPalette m_palette;
    QColor m_linePen;
    ColorHint m_brush;
};

class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(GridWidget* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        StringGrid* model = m_grid->gridModel();
        const int col = index.column(), row = index.row();
        const bool fixed = col < model->fixedCols() || row < model->fixedRows();
        const bool selected = option.state & QStyle::State_Selected;
        const bool current = m_grid->currentIndex() == index && m_grid->hasFocus();
        ColorHint base = model->color();
        // The fixed colour wins over the selection. The current cell keeps the plain colour while
        // the grid has the focus, and is highlighted like the other selected cells once the focus
        // is elsewhere.
        if (fixed) {
            base = model->fixedColor();
        } else if (selected && !current) {
            base = {ColorHint::Highlight, 0};
        }
        // The view uses one painter for many cells, so the font, pen and brush set here must not
        // reach the next one.
        painter->save();
        painter->setFont(m_grid->font());
        PainterCanvas canvas(*painter, m_grid->palette(), QColor(Qt::gray));
        canvas.setBrushColor(base);
        const QRect r = option.rect;
        if (model->OnDrawCell) {
            // QRect's right() is the last pixel inside, while the canvas expects the edge after
            // it: a cell at 10 that is 30 wide passes 10 and 40.
            model->OnDrawCell(canvas, col, row, {r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                              selected);
        }
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(new Cp949Validator(line));
        }
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line) {
            // Writes to the model, not to the table's item, so the model remains the source of the
            // text.
            m_grid->gridModel()->setCell(index.column(), index.row(), toCp949(line->text()));
        }
    }

private:
    GridWidget* m_grid;
};

}  // namespace

GridWidget::GridWidget(StringGrid* model, QWidget* parent) : QTableWidget(parent), m_model(model) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Tab leaves the grid for the next field, as in every other field; the arrows move
    // between its cells.
    setTabKeyNavigation(false);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new CellPainter(this));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    connect(model->events(), &ControlEvents::changed, this, [this](Control::Aspect aspect) {
        switch (aspect) {
            // A change in the row count alone leaves existing rows untouched, which is cheaper
            // than a full reload.
            case Control::Aspect::Rows:
                resizeRows();
                break;
            case Control::Aspect::Options:
            case Control::Aspect::Enabled:
                // Which cells are fixed, selectable or editable may have changed.
                applyShape();
                reload();
                break;
            case Control::Aspect::Geometry:
                applyShape();
                break;
            case Control::Aspect::Color:
                viewport()->update();
                break;
            default:
                break;
        }
    });
    connect(model->events(), &StringGridEvents::cellChanged, this, [this](int col, int row) {
        // A cell without an item yet is skipped; loadRow reads its text from the model when it
        // creates one.
        if (QTableWidgetItem* it = item(row, col)) {
            m_loading = true;
            it->setText(fromCp949(m_model->cell(col, row)));
            m_loading = false;
        }
    });
    applyShape();
    reload();
}

void GridWidget::applyShape() {
    setColumnCount(m_model->colCount());
    const QList<int> widths = m_model->colWidths();
    int total = 0;
    for (int c = 0; c < widths.size(); ++c) {
        setColumnWidth(c, widths[c]);
        total += widths[c];
    }
    // The scroll bar is off when the columns and both frame edges fit: widths of 100 and 150 with
    // a frame of 1 need 252, so bounds 251 wide would allow it.
    setHorizontalScrollBarPolicy(total + 2 * frameWidth() <= m_model->bounds().width()
                                     ? Qt::ScrollBarAlwaysOff
                                     : Qt::ScrollBarAsNeeded);
    verticalHeader()->setDefaultSectionSize(m_model->rowHeight());
    // Lets rows be as low as the model asks, where the style's minimum might keep them taller.
    verticalHeader()->setMinimumSectionSize(1);
}

void GridWidget::reload() {
    m_loading = true;
    setRowCount(m_model->rowCount());
    for (int r = 0; r < m_model->rowCount(); ++r) {
        setRowHeight(r, m_model->rowHeight());
        loadRow(r);
    }
    m_loading = false;
    viewport()->update();
}

void GridWidget::resizeRows() {
    m_loading = true;
    const int before = rowCount();
    // Rows beyond the new count go with their items; only new rows are built.
    setRowCount(m_model->rowCount());
    // Going from 10 rows to 12 loads rows 10 and 11; going from 12 to 10 loads none, as the loop
    // starts past the end.
    for (int r = before; r < m_model->rowCount(); ++r) {
        loadRow(r);
    }
    m_loading = false;
}

void GridWidget::loadRow(int r) {
    ++viewCounters().gridRowsLoaded;
    for (int c = 0; c < m_model->colCount(); ++c) {
        // An existing item is reused, so a reload changes its text and flags without allocating
        // again.
        QTableWidgetItem* it = item(r, c);
        if (!it) {
            it = new QTableWidgetItem;
            setItem(r, c, it);
        }
        it->setText(fromCp949(m_model->cell(c, r)));
        // The flags are built from nothing, so rights from an earlier layout do not linger. Being
        // selectable depends on the fixed rows and columns; being editable is the model's own
        // answer.
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (c >= m_model->fixedCols() && r >= m_model->fixedRows()) {
            flags |= Qt::ItemIsSelectable;
        }
        if (m_model->editable(c, r)) {
            flags |= Qt::ItemIsEditable;
        }
        it->setFlags(flags);
    }
}
