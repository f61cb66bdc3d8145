/*
 * Builds a top-level window from a form model and keeps it in step with that model. The
 * constructor sets up the frame, menu actions and shortcuts, then listens for the form's changes;
 * apply sends each change to the part it concerns. Child widgets and the window's place wait until
 * applyVisible first finds the form visible. Input goes the other way: shortcuts, the close box,
 * and Enter or Escape for the default and cancel buttons call the model, and the window follows
 * when the model reports a change.
 */
#include "view/form_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QWindow>

#include "toolkit/controls.h"
#include "toolkit/text_codec.h"
#include "view/control_host.h"
#include "view/pictures.h"
#include "view/widget_factory.h"

namespace {

// A menu shortcut as the windows code it: modifier flags over a virtual key code.
QKeySequence keySequence(int code) {
    // The key code sits in the low byte and the modifiers above it: 0x4053 splits into kCtrl and
    // 0x53, the letter S, which gives Ctrl+S.
    constexpr int kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;
    const int vk = code & 0xFF;
    int key = 0;
    if (vk == 0x2E) {
        key = Qt::Key_Delete;
    } else if (vk == 0x09) {
        key = Qt::Key_Tab;
    } else if (vk == 0x21) {
        key = Qt::Key_PageUp;
    } else if (vk == 0x22) {
        key = Qt::Key_PageDown;
    } else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        // Qt's key values for capital letters and digits equal their character codes, so these
        // need no table.
        key = vk;
    }
    int modifiers = 0;
    modifiers |= (code & kShift) ? int(Qt::SHIFT) : 0;
    modifiers |= (code & kCtrl) ? int(Qt::CTRL) : 0;
    modifiers |= (code & kAlt) ? int(Qt::ALT) : 0;
    // A key not handled above gives an empty sequence, even with modifiers set, so the item has no
    // shortcut.
    return key ? QKeySequence(key | modifiers) : QKeySequence();
}

}  // namespace

FormWindow::FormWindow(Form* form) : QFrame(nullptr), m_form(form), m_host(new ControlHost(this)) {
    setObjectName(QString::fromLatin1(form->name()));
    // CustomizeWindowHint turns off the default title bar hints, so the frame gets just the parts
    // named here and below.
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
    // Visible menu items make the window's context menu; hidden ones answer only to their
    // shortcut.
    for (Control* child : form->children()) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (!item) {
            continue;
        }
        const int code = item->shortcut();
        if (item->visible()) {
            auto* action = new QAction(fromCp949(item->caption()), this);
            action->setObjectName(QString::fromLatin1(item->name()));
            action->setShortcut(keySequence(code));
            action->setShortcutContext(Qt::WindowShortcut);
            // The form receives the code rather than the item, the same path that hidden items
            // take below.
            connect(action, &QAction::triggered, this, [this, code] { m_form->shortcut(code); });
            action->setEnabled(item->enabled());
            // With the action as context object, the connection ends when the action is destroyed.
            connect(item->events(), &ControlEvents::changed, action,
                    [action, item](Control::Aspect aspect) {
                        if (aspect == Control::Aspect::Caption) {
                            action->setText(fromCp949(item->caption()));
                        } else if (aspect == Control::Aspect::Enabled) {
                            action->setEnabled(item->enabled());
                        }
                    });
            addAction(action);
            // Set only once there is a visible item; a form without one keeps the default policy.
            setContextMenuPolicy(Qt::ActionsContextMenu);
        } else {
            auto* shortcut = new QShortcut(keySequence(code), this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, code] { m_form->shortcut(code); });
        }
    }
    // The signal reports later changes only, so the present state is applied by hand below.
    // applyVisible comes last because it may show the window at once, and title, style and enabled
    // state should be in place by then.
    connect(form->events(), &ControlEvents::changed, this, &FormWindow::apply);
    setWindowTitle(fromCp949(m_form->caption()));
    applyStyle(m_form, this);
    setEnabled(m_form->enabled());
    applyVisible();
}

void FormWindow::buildOnce() {
    if (m_built) {
        return;
    }
    m_built = true;
    setWindowIcon(QIcon(picture("icon", QSize(32, 32))));
    for (Control* child : m_form->children()) {
        // Menu items already became actions or shortcuts in the constructor.
        if (!dynamic_cast<MenuItem*>(child)) {
            buildControlWidget(child, m_host);
        }
    }
}

void FormWindow::apply(Control::Aspect aspect) {
    switch (aspect) {
        case Control::Aspect::Caption:
            setWindowTitle(fromCp949(m_form->caption()));
            break;
        case Control::Aspect::Enabled:
            setEnabled(m_form->enabled());
            break;
        case Control::Aspect::Font:
        case Control::Aspect::Color:
            applyStyle(m_form, this);
            break;
        case Control::Aspect::Visible:
            applyVisible();
            break;
        case Control::Aspect::Geometry:
            // Lays the children out again; the window's own size and place are not taken from the
            // model here.
            m_host->layoutChildren();
            break;
        default:
            break;
    }
}

// The order matters: the widgets are built, the window is placed once, then shown, raised and laid
// out. Later shows skip the placing, so the window comes back where the user left it.
void FormWindow::applyVisible() {
    const bool visible = m_form->visible();
    if (visible) {
        buildOnce();
    }
    if (visible && !m_placed) {
        m_placed = true;
        const QRect b = m_form->bounds();
        if (m_form->placement() == Form::ScreenCentre && screen()) {
            const QRect area = screen()->availableGeometry();
            move(area.center() - QPoint(b.width() / 2, b.height() / 2));
        } else if (screen()) {
            // Kept inside the screen's free area, on a screen smaller than the one it was
            // placed for.
            winId();
            // The native window must exist before windowHandle() can be used, and the winId() call
            // above creates it.
            const QMargins frame = windowHandle()->frameMargins();
            const QRect area = screen()->availableGeometry();
            // The size is cut so that the window with its frame fits the area, which also keeps
            // the lower bound of each qBound below from exceeding the upper one.
            const QSize size = b.size().boundedTo(area.size().shrunkBy(frame));
            resize(size);
            const QSize outer = size.grownBy(frame);
            // On an area 1280 wide from 0, a window at 1000 with an outer width of 604 moves to
            // 1280 - 604 = 676.
            const int x = qBound(area.left(), b.left(), area.right() + 1 - outer.width());
            const int y = qBound(area.top(), b.top(), area.bottom() + 1 - outer.height());
            move(x, y);
        } else {
            move(b.topLeft());
        }
    }
    setVisible(visible);
    // Brought to the front when it is shown, not on every change of its properties.
    if (visible && !m_wasVisible) {
        raise();
        activateWindow();
    }
    m_wasVisible = visible;
    if (visible) {
        // Children built in this call missed any earlier resize, so they are laid out here.
        m_host->layoutChildren();
    }
}

// Returns true even when no other field can take the focus: the key then counts as used, and
// keyPressEvent does not go on to the default button.
bool FormWindow::moveOnWithinFields() {
    const Control* area = m_form->enterMovesOnWithin();
    QWidget* focused = focusWidget();
    if (!area || !focused) {
        return false;
    }
    QWidget* fields = findChild<QWidget*>(QString::fromLatin1(area->name()));
    if (auto* pages = qobject_cast<QTabWidget*>(fields)) {
        // The tab strip is no field: Enter there presses the default button.
        fields = pages->currentWidget();
    }
    if (!fields || !fields->isAncestorOf(focused)) {
        return false;
    }
    // The next widget the Tab key would reach, among those of the same page; round to the
    // first after the last, and nowhere when the field is the only one.
    for (QWidget* next = focused->nextInFocusChain(); next != focused;
         next = next->nextInFocusChain()) {
        // A widget with a focus proxy is passed over, since it hands its focus to another widget.
        // The chain is a ring, so the loop ends on returning to the focused one.
        if (fields->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            next->isVisible() && next->isEnabled() && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The model decides; its visible state then hides this window.
    event->ignore();
    m_form->close();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter key of the number pad carries KeypadModifier; without this mask it would not count
    // as a plain key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // The focused button, else the next field of a page, else the window's default
        // button.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused && focused->isEnabled() && focused->isVisible()) {
            focused->click();
            event->accept();
            return;
        }
        if (moveOnWithinFields()) {
            event->accept();
            return;
        }
        // Without a default button the key falls through to the base class at the end, as other
        // unused keys do.
        if (Button* button = m_form->defaultButton()) {
            button->click();
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (Button* button = m_form->cancelButton()) {
            button->click();
            event->accept();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}
