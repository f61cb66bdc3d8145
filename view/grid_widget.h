#pragma once

#include <QTableWidget>

class StringGrid;

// The string grid: fixed cells in the fixed colour, only the editable column edited in
// place, every cell painted by the model's cell painter.
class GridWidget : public QTableWidget {
    Q_OBJECT
public:
    GridWidget(StringGrid* model, QWidget* parent);

    StringGrid* gridModel() const { return m_model; }

private:
    // Every row built again from the model, for a change of the grid's layout or state.
    void reload();
    // Rows added or dropped at the end; the others stay as they are.
    void resizeRows();
    void loadRow(int row);
    void applyShape();

    StringGrid* m_model;
    bool m_loading = false;
};
