#include "platform/radio_group.h"

#include "platform/dispatch.h"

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
