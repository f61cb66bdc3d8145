#pragma once

#include <functional>

#include "platform/control.h"

// A drop-down list without typing: the operator picks one of its items.
class ComboBox : public Control {
    Q_OBJECT
public:
    ComboBox(Control* parent, const char* name) : Control(Kind::ComboBox, parent, name) {}

    const QList<QByteArray>& items() const { return m_items; }
    void setItems(const QList<QByteArray>& items);
    QByteArray text() const { return m_text; }
    // The program's choice: shown only when the list holds it; notifies nothing.
    void setText(const QByteArray& text);
    // The operator picks an item: it is shown and OnChange runs.
    void pick(int index);

    std::function<void()> OnChange;

private:
    QList<QByteArray> m_items;
    QByteArray m_text;
};
