#pragma once

#include <functional>

#include "toolkit/control.h"

// A drop-down list: the operator picks one of its items or, when it is editable, types a
// text of his own.
class ComboBox : public Control {
public:
    ComboBox(Control* parent, const char* name) : Control(Kind::ComboBox, parent, name) {}

    const QList<QByteArray>& items() const { return m_items; }
    void setItems(const QList<QByteArray>& items);
    QByteArray text() const { return m_text; }
    // The program's choice: shown only when the list holds it or the box is editable;
    // notifies nothing.
    void setText(const QByteArray& text);
    // The operator picks an item: it is shown and OnChange runs.
    void pick(int index);

    bool editable() const { return m_editable; }
    void setEditable(bool editable) { assign(m_editable, editable, Aspect::Options); }
    // The operator types into an editable box: the text is taken and OnChange runs.
    void type(const QByteArray& text);

    std::function<void()> OnChange;

private:
    QList<QByteArray> m_items;
    QByteArray m_text;
    bool m_editable = false;
};
