#include "platform/combo_box.h"

#include "platform/dispatch.h"

void ComboBox::setItems(const QList<QByteArray>& items) {
    assign(m_items, items);
}

void ComboBox::setText(const QByteArray& text) {
    assign(m_text, m_items.contains(text) ? text : QByteArray());
}

void ComboBox::pick(int index) {
    if (!enabled() || index < 0 || index >= m_items.size()) {
        return;
    }
    assign(m_text, m_items[index]);
    if (OnChange) {
        dispatch(OnChange);
    }
}
