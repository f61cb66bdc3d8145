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
    void reload();
    void applyShape();

    StringGrid* m_model;
    bool m_loading = false;
};
