#include "view/form_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/controls.h"
#include "platform/text_codec.h"
#include "view/widget_factory.h"

FormWindow::FormWindow(Form* form) : ControlHost(nullptr), m_form(form) {
    setObjectName(QString::fromLatin1(form->name()));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form->alwaysOnTop()) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (form->border() == Form::Sizeable) {
        flags |= Qt::WindowMinMaxButtonsHint;
    }
    setWindowFlags(flags);
    setAutoFillBackground(true);
    const QRect b = form->bounds();
    if (form->border() == Form::FixedDialog) {
        setFixedSize(b.size());
    } else {
        resize(b.size());
    }
    for (Control* child : form->children()) {
        buildControlWidget(child, this);
    }
    connect(form, &Control::changed, this, &FormWindow::apply);
    apply();
}

void FormWindow::apply() {
    setWindowTitle(fromCp949(m_form->caption()));
    applyCommon(m_form, this);
    if (m_form->visible() && !m_placed) {
        m_placed = true;
        const QRect b = m_form->bounds();
        if (m_form->placement() == Form::ScreenCentre && screen()) {
            const QRect area = screen()->availableGeometry();
            move(area.center() - QPoint(b.width() / 2, b.height() / 2));
        } else {
            move(b.topLeft());
        }
    }
    if (m_form->visible()) {
        raise();
        activateWindow();
    }
    layoutChildren();
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The model decides; its visible state then hides this window.
    event->ignore();
    m_form->close();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    Button* button = m_form->defaultButton();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && button) {
        button->click();
        event->accept();
        return;
    }
    ControlHost::keyPressEvent(event);
}
