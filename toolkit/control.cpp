/*
 * Keeps a control's state and parent links, and reports changes through an events object made on
 * demand. Setters go through assign, which stores the value before notifying and stays silent when
 * it is equal. Until events() has been called, notifications and focus requests are dropped.
 */
#include "toolkit/control.h"

Control::Control(Kind kind, Control* parent, const char* name)
    : m_kind(kind), m_name(QByteArray::fromRawData(name, qstrlen(name))), m_parent(parent) {
    if (parent) {
        parent->m_children.append(this);
    }
}

Control::~Control() {
    // Children are cut loose, not deleted, so parent and child may be destroyed in either order.
    for (Control* child : m_children) {
        child->m_parent = nullptr;
    }
    if (m_parent) {
        m_parent->m_children.removeOne(this);
    }
}

void Control::setFocus() {
    if (m_events) {
        emit m_events->focusRequested();
    }
}

ControlEvents* Control::events() {
    if (!m_events) {
        // In the constructor a derived class's makeEvents could not be reached yet.
        m_events = makeEvents();
    }
    return m_events.get();
}

std::unique_ptr<ControlEvents> Control::makeEvents() {
    return std::make_unique<ControlEvents>();
}

void Control::notifyChanged(Aspect aspect) {
    if (m_events) {
        emit m_events->changed(aspect);
    }
}

void Control::setBounds(int left, int top, int width, int height) {
    assign(m_bounds, QRect(left, top, width, height), Aspect::Geometry);
}

void Control::setTop(int top) {
    // Moves the control with its height kept; QRect::setTop would move the top edge alone and
    // change the height.
    assign(m_bounds, QRect(m_bounds.left(), top, m_bounds.width(), m_bounds.height()),
           Aspect::Geometry);
}

void Control::setCaption(const QByteArray& caption) {
    assign(m_caption, caption, Aspect::Caption);
}

void Control::setEnabled(bool enabled) {
    assign(m_enabled, enabled, Aspect::Enabled);
}

void Control::setVisible(bool visible) {
    assign(m_visible, visible, Aspect::Visible);
}

void Control::setAlign(Align align) {
    assign(m_align, align, Aspect::Geometry);
}

void Control::setFont(const FontHint& font) {
    assign(m_font, font, Aspect::Font);
}

void Control::setColor(const ColorHint& color) {
    assign(m_color, color, Aspect::Color);
}

void Control::setHint(const QByteArray& hint) {
    assign(m_hint, hint, Aspect::Hint);
}
