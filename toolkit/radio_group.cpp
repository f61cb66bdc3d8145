/*
 * Keeps a group's items and selected index. click() refuses an index outside the items before it
 * dispatches to setItemIndex(), which itself checks no range and so also takes -1.
 */
#include "toolkit/radio_group.h"

#include "toolkit/dispatch.h"

void RadioGroup::setItems(const QList<QByteArray>& items) {
    assign(m_items, items, Aspect::Items);
}

void RadioGroup::setItem(int index, const QByteArray& caption) {
    if (index >= 0 && index < m_items.size() && m_items[index] != caption) {
        m_items[index] = caption;
        notifyChanged(Aspect::Items);
    }
}

void RadioGroup::setColumns(int columns) {
    assign(m_columns, columns, Aspect::Items);
}

void RadioGroup::setItemIndex(int index) {
    // OnClick runs only when assign() reports true.
    if (assign(m_itemIndex, index, Aspect::Value) && OnClick) {
        OnClick();
    }
}

// Same assignment as setItemIndex(), but OnClick stays silent.
void RadioGroup::initItemIndex(int index) {
    assign(m_itemIndex, index, Aspect::Value);
}

void RadioGroup::click(int index) {
    if (enabled() && visible() && index >= 0 && index < m_items.size()) {
        dispatch([this, index] { setItemIndex(index); });
    }
}
