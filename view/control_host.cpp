/*
 * Places child widgets inside a container from the bounds and alignment of their models. An event
 * filter turns the container's resizes into layoutChildren, which can also be called directly; it
 * cuts strips off a free rectangle and then lets makeRoomForCaptions correct the result for texts
 * wider than planned. Unaligned widgets go back to their model's position first, so the
 * corrections do not shift them further with each pass. The order in which children were added
 * decides how the strips stack.
 */
#include "view/control_host.h"

#include <QEvent>
#include <QFrame>
#include <QWidget>
#include <algorithm>

#include "toolkit/control.h"
#include "toolkit/label.h"
#include "view/view_counters.h"

ControlHost::ControlHost(QWidget* container) : QObject(container), m_container(container) {
    // The host is also the container's QObject child, so it goes away with the widget it watches.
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
                // A widget marked autoSized keeps the size it has; the model gives it only a
                // position.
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
                // bottom() is the last row inside: with free rows 0 to 99 and a height of 20, the
                // strip starts at 99 + 1 - 20 = 80, and free then ends at 79.
                widget->setGeometry(free.left(), free.bottom() + 1 - b.height(), free.width(),
                                    b.height());
                free.setBottom(free.bottom() - b.height());
                break;
            case Control::Align::Client:
                // Placed after the loop, since later children may still take strips from the free
                // area.
                client = widget;
                break;
        }
    }
    if (client) {
        client->setGeometry(free);
    }
    makeRoomForCaptions();
}

// A caption that grew with its text pushes the field beside it to the right; the field keeps
// its right edge, so it stays inside its container.
void ControlHost::makeRoomForCaptions() {
    constexpr int kGap = 6;
    for (const auto& [control, caption] : m_children) {
        if (control->kind() == Control::Kind::CheckBox ||
            control->kind() == Control::Kind::RadioButton) {
            const QRect b = control->bounds();
            if (control->align() == Control::Align::None) {
                caption->resize(qMax(b.width(), caption->sizeHint().width()), b.height());
            }
        }
        // isVisibleTo asks whether the caption would show once the container does, so this works
        // before the window is on screen.
        if (control->kind() != Control::Kind::Label || !caption->isVisibleTo(m_container)) {
            continue;
        }
        const QRect text = caption->geometry();
        for (const auto& [other, field] : m_children) {
            const bool isField =
                other->kind() == Control::Kind::Edit || other->kind() == Control::Kind::ComboBox;
            const QRect place = field->geometry();
            // Takes fields that share a row with the caption and start between its left edge and
            // the gap after it. For a caption over 10 to 89, a field at 95 moves to 89 + 1 + 6 =
            // 96; one already at 96 is left alone.
            if (!isField || place.left() < text.left() || place.top() > text.bottom() ||
                place.bottom() < text.top() || place.left() > text.right() + kGap) {
                continue;
            }
            const int left = text.right() + 1 + kGap;
            field->setGeometry(left, place.top(), qMax(place.right() + 1 - left, 20),
                               place.height());
        }
    }
    // Values after their captions: one column, right of the longest caption.
    int column = 0;
    QList<QWidget*> values;
    for (const auto& [control, value] : m_children) {
        const auto* label = dynamic_cast<const Label*>(control);
        if (!label || !label->follows()) {
            continue;
        }
        for (const auto& [other, caption] : m_children) {
            if (other == label->follows()) {
                // Measured by the size hint, not the present width: captions at x 8 with hints of
                // 50 and 90 give 64 and 104, so the values start at 104.
                column = qMax(column, caption->x() + caption->sizeHint().width() + kGap);
            }
        }
        values.append(value);
    }
    for (QWidget* value : values) {
        value->move(column, value->y());
    }
    // A choice that grew into the next one on its row, or out of its container, moves to the
    // left: the rightmost first, so a row shifts as a whole.
    QList<QWidget*> choices;
    for (const auto& [control, widget] : m_children) {
        if ((control->kind() == Control::Kind::CheckBox ||
             control->kind() == Control::Kind::RadioButton) &&
            control->align() == Control::Align::None) {
            choices.append(widget);
        }
    }
    std::sort(choices.begin(), choices.end(),
              [](QWidget* a, QWidget* b) { return a->x() > b->x(); });
    for (QWidget* choice : choices) {
        // The limit is the first x the choice may not cover. With a container ending at 300, a
        // choice at 200 that is 120 wide moves to 180; its left neighbour must then end by 174.
        int limit = m_container->contentsRect().right() + 1;
        for (QWidget* next : choices) {
            const QRect g = next->geometry();
            if (next != choice && g.left() > choice->x() &&
                g.top() <= choice->geometry().bottom() && g.bottom() >= choice->y()) {
                limit = qMin(limit, g.left() - kGap);
            }
        }
        if (choice->geometry().right() + 1 > limit) {
            choice->move(qMax(0, limit - choice->width()), choice->y());
        }
    }
}
