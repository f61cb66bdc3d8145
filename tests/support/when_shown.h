#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on a top-level window (a modal dialog) once it is shown, while its own event loop
// runs: polls for it by its object name for as long as `context` lives.
inline void whenShown(const QString& name, QObject* context,
                      const std::function<void(QWidget*)>& act) {
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, name, act] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name && top->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(top);
                return;
            }
        }
    });
    poll->start(20);
}
