/*
 * Stores the program's text silently, while an accepted pick or typed text also dispatches
 * OnChange.
 */
#include "toolkit/combo_box.h"

#include "toolkit/dispatch.h"

void ComboBox::setItems(const QList<QByteArray>& items) {
    assign(m_items, items, Aspect::Items);
}

void ComboBox::setText(const QByteArray& text) {
    // On a box that is not editable, a text missing from the items clears the shown one.
    assign(m_text, (m_editable || m_items.contains(text)) ? text : QByteArray(), Aspect::Text);
}

void ComboBox::pick(int index) {
    if (!enabled() || index < 0 || index >= m_items.size()) {
        return;
    }
    assign(m_text, m_items[index], Aspect::Text);
    // Runs even when the same item is picked again.
    if (OnChange) {
        dispatch(OnChange);
    }
}

void ComboBox::type(const QByteArray& text) {
    if (!enabled() || !m_editable) {
        return;
    }
    assign(m_text, text, Aspect::Text);
    if (OnChange) {
        dispatch(OnChange);
    }
}
