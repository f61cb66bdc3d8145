#pragma once

#include <QList>
#include <QObject>
#include <QPair>

class Control;
class QWidget;

// Holds the widgets of a container's child controls: aligned ones are laid against the
// container's edges in their order (top and bottom first, then the one that fills the rest);
// the others keep their places. Attached to any widget that contains controls.
class ControlHost : public QObject {
    Q_OBJECT
public:
    explicit ControlHost(QWidget* container);

    QWidget* container() const { return m_container; }
    void addChild(Control* control, QWidget* widget);
    void layoutChildren();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeRoomForCaptions();

    QWidget* m_container;
    QList<QPair<Control*, QWidget*>> m_children;
};
