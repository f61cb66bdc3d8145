#include "view/control_host.h"

#include "platform/control.h"

ControlHost::ControlHost(QWidget* parent) : QFrame(parent) {}

void ControlHost::addChild(Control* control, QWidget* widget) {
    m_children.append({control, widget});
}

void ControlHost::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutChildren();
}

void ControlHost::layoutChildren() {
    QRect free = contentsRect();
    QWidget* client = nullptr;
    for (const auto& [control, widget] : m_children) {
        const QRect b = control->bounds();
        switch (control->align()) {
            case Control::Align::None:
                widget->setGeometry(b);
                break;
            case Control::Align::Top:
                widget->setGeometry(free.left(), free.top(), free.width(), b.height());
                free.setTop(free.top() + b.height());
                break;
            case Control::Align::Bottom:
                widget->setGeometry(free.left(), free.bottom() + 1 - b.height(), free.width(), b.height());
                free.setBottom(free.bottom() - b.height());
                break;
            case Control::Align::Client:
                client = widget;
                break;
        }
    }
    if (client) {
        client->setGeometry(free);
    }
}
