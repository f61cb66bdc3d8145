#pragma once

#include <QFrame>
#include <QList>
#include <QPair>

class Control;

// A widget that holds the widgets of child controls: aligned ones are laid against its
// edges in their order (top and bottom first, then the one that fills the rest); the others
// keep their places.
class ControlHost : public QFrame {
    Q_OBJECT
public:
    explicit ControlHost(QWidget* parent = nullptr);

    void addChild(Control* control, QWidget* widget);
    void layoutChildren();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QPair<Control*, QWidget*>> m_children;
};
