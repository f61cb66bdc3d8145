#include "view/control_host.h"

#include <QEvent>
#include <QFrame>
#include <QWidget>

#include "platform/control.h"
#include "view/view_counters.h"

ControlHost::ControlHost(QWidget* container) : QObject(container), m_container(container) {
    container->installEventFilter(this);
}

void ControlHost::addChild(Control* control, QWidget* widget) {
    m_children.append({control, widget});
}

bool ControlHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_container && event->type() == QEvent::Resize) {
        layoutChildren();
    }
    return false;
}

void ControlHost::layoutChildren() {
    ++viewCounters().layouts;
    QRect free = m_container->contentsRect();
    QWidget* client = nullptr;
    for (const auto& [control, widget] : m_children) {
        const QRect b = control->bounds();
        switch (control->align()) {
            case Control::Align::None:
                if (!widget->property("autoSized").toBool()) {
                    widget->setGeometry(b);
                } else {
                    widget->move(b.topLeft());
                }
                break;
            case Control::Align::Top:
                widget->setGeometry(free.left(), free.top(), free.width(), b.height());
                free.setTop(free.top() + b.height());
                break;
            case Control::Align::Bottom:
                widget->setGeometry(free.left(), free.bottom() + 1 - b.height(), free.width(),
                                    b.height());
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
