#pragma once

#include <functional>

#include "toolkit/control.h"

// A radio group: a caption, items in columns and the selected index (-1 for none);
// notifies OnClick when the index changes.
class RadioGroup : public Control {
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
