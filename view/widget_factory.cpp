#include "view/widget_factory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <memory>

#include "toolkit/address_typing.h"
#include "toolkit/controls.h"
#include "toolkit/text_codec.h"
#include "view/control_host.h"
#include "view/cp949_validator.h"
#include "view/grid_widget.h"
#include "view/pictures.h"
#include "view/view_counters.h"

namespace {

// The first installed face of a list, nearest to the original fonts in their metrics.
QString installedFamily(const QStringList& wanted, const QString& fallback) {
    // The order of the wanted list decides, not the order in which the system lists its fonts, and
    // names must match exactly.
    const QStringList families = QFontDatabase::families();
    for (const QString& family : wanted) {
        if (families.contains(family)) {
            return family;
        }
    }
    return fallback;
}

// Starts from the base font, so a Default family or a pixel height of 0 keeps what the base has;
// bold is always taken from the hint. The three families are looked up once, on the first call,
// and kept for the run.
QFont fontFor(const FontHint& hint, const QFont& base) {
    static const QString sans = installedFamily(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("NanumGothic")},
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    static const QString mono =
        installedFamily({QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")},
                        QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // This lookup falls back on mono, so mono has to be worked out before it.
    static const QString terminal = installedFamily(
        {QStringLiteral("NanumGothicCoding"), QStringLiteral("Liberation Mono")}, mono);
    QFont font = base;
    switch (hint.family) {
        case FontHint::Default:
            break;
        case FontHint::SansSerif:
            font.setFamily(sans);
            break;
        case FontHint::Monospace:
            font.setFamily(mono);
            break;
        case FontHint::Terminal:
            font.setFamily(terminal);
            break;
    }
    if (hint.pixelHeight > 0) {
        font.setPixelSize(hint.pixelHeight);
    }
    font.setBold(hint.bold);
    return font;
}

// Display text of a model line: the line ends a trace keeps are not shown.
QString displayLine(const QByteArray& line) {
    QByteArray shown = line;
    shown.replace('\r', "");
    return fromCp949(shown);
}

// Shift is left out on purpose, since capitals and many signs are typed with it.
bool commandKey(const QKeyEvent* event) {
    return event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
}

// In a window with an undo of its own (the main window's, across its pages), undo and redo
// belong to it, not to one field's own history; elsewhere a field keeps its own.
bool historyKey(const QWidget* field, const QKeyEvent* event) {
    if (!event->matches(QKeySequence::Undo) && !event->matches(QKeySequence::Redo) &&
        !(event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        return false;
    }
    for (const QAction* action : field->window()->actions()) {
        if (action->shortcut() == QKeySequence(QKeySequence::Undo)) {
            return true;
        }
    }
    return false;
}

// A text field in which a key held with Alt or Ctrl is a shortcut or an accelerator, never a
// typed character: the field sees only the key, so its own commands (copy, paste, select
// all) still work, and undo and redo where the window has none of its own.
class FieldLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            historyKey(this, static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (historyKey(this, event)) {
            event->ignore();
            return;
        }
        if (commandKey(event)) {
            QKeyEvent keyOnly(event->type(), event->key(), event->modifiers());
            QLineEdit::keyPressEvent(&keyOnly);
            event->setAccepted(keyOnly.isAccepted());
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

class LineEdit : public FieldLineEdit {
public:
    LineEdit(Edit* model, QWidget* parent) : FieldLineEdit(parent), m_model(model) {
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_model->addressMask()) {
                // A paste, a cut, an undo or a drop: the text is read as the address it
                // stands for, and shown as the field then holds it.
                QString typed = text;
                typed.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
                m_model->setText(toCp949(typed));
                showAddress();
                return;
            }
            QString clean = text;
            clean.remove(QLatin1Char('\r'));
            clean.remove(QLatin1Char('\n'));
            if (clean != text) {
                setText(clean);
            }
            m_model->setText(toCp949(clean));
        });
    }

    // The address the model holds, as it goes out; the cursor stays where it was.
    void showAddress() {
        const QString shown = fromCp949(shownAddress(m_model->text()));
        if (text() != shown) {
            const int cursor = cursorPosition();
            setText(shown);
            setCursorPosition(qMin(cursor, int(shown.size())));
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString typed = event->text();
        if (!commandKey(event) &&
            (enter || (typed.size() == 1 && typed[0].unicode() < 0x80 && typed[0].isPrint()))) {
            const char key = enter ? '\r' : static_cast<char>(typed[0].unicode());
            if (m_model->keyPress(key) == 0) {
                event->accept();
                return;
            }
        }
        if (m_model->addressMask() && typeIntoAddressField(event)) {
            return;
        }
        FieldLineEdit::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        if (!m_model->selectsAllOnFocus() || event->reason() == Qt::PopupFocusReason) {
            return;
        }
        // A click places the cursor when it is let go; the whole text is selected after it,
        // unless the click dragged a selection of its own.
        if (event->reason() == Qt::MouseFocusReason) {
            m_selectOnRelease = true;
        } else {
            selectAll();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        QLineEdit::mouseReleaseEvent(event);
        if (m_selectOnRelease) {
            m_selectOnRelease = false;
            if (!hasSelectedText()) {
                selectAll();
            }
        }
    }

    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        m_selectOnRelease = false;
        if (m_model->addressMask()) {
            showAddress();
        }
        m_model->exit();
    }

private:
    // Digits, dots, Backspace and Delete in an address field; any other character is not
    // typed at all. False for the keys the field handles as any other (arrows, Home, a key
    // with Ctrl).
    bool typeIntoAddressField(QKeyEvent* event) {
        if (commandKey(event)) {
            return false;
        }
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const QString typed = event->text();
        char key = 0;
        if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
            key = kBackspaceKey;
        } else if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
            key = kDeleteKey;
        } else if (typed.size() == 1 && typed[0].isPrint()) {
            key = typed[0].unicode() < 0x80 ? static_cast<char>(typed[0].unicode()) : '?';
        } else {
            return false;
        }
        event->accept();
        if (key != kBackspaceKey && key != kDeleteKey && key != '.' && (key < '0' || key > '9')) {
            return true;
        }
        const AddressTyping after =
            typeIntoAddress({toCp949(text()), cursorPosition(), qMax(0, selectionStart()),
                             int(selectedText().size())},
                            key);
        setText(fromCp949(after.shown));
        setCursorPosition(after.cursor);
        m_model->setText(after.shown);
        return true;
    }

    Edit* m_model;
    bool m_selectOnRelease = false;
};

QWidget* buildEdit(Edit* model, QWidget* parent) {
    auto* edit = new LineEdit(model, parent);
    edit->setValidator(new Cp949Validator(edit));
    auto applyText = [model, edit] {
        if (model->addressMask()) {
            // What the operator is typing stays as it stands while it is what the model holds.
            if (Edit::alignToAddress(toCp949(edit->text())) != model->text()) {
                edit->showAddress();
            }
            return;
        }
        const QString text = fromCp949(model->text());
        if (edit->text() != text) {
            edit->setText(text);
        }
    };
    auto applyOptions = [model, edit, applyText] {
        if (model->addressMask()) {
            edit->setMaxLength(Edit::kAddressLength);
        }
        applyText();
        edit->setEchoMode(model->password() ? QLineEdit::Password : QLineEdit::Normal);
    };
    QObject::connect(model->events(), &ControlEvents::changed, edit,
                     [applyText, applyOptions](Control::Aspect aspect) {
                         if (aspect == Control::Aspect::Text) {
                             applyText();
                         } else if (aspect == Control::Aspect::Options) {
                             applyOptions();
                         }
                     });
    applyOptions();
    return edit;
}

// A memo's text area. The document keeps the model's scrollback and drops its oldest
// paragraphs with it. Each single insertion lays out and scrolls the text area again, which a
// peer sending thousands of lines a second would otherwise make it pay for per line: the
// first lines after a quiet spell are shown at once, the rest of a flood waits and goes in
// together at the end of its turn of the event loop, and then every kFloodRefreshMs while the
// flood lasts (the links hand over their bytes a piece per turn, so a flood spans many turns).
class MemoView : public QPlainTextEdit {
public:
    // How many lines may go in one by one before the rest have to wait; flush() gives the
    // allowance back after a quiet spell.
    static constexpr int kShownAtOnce = 64;
    static constexpr int kFloodRefreshMs = 100;

    MemoView(Memo* model, QWidget* parent) : QPlainTextEdit(parent), m_model(model) {
        // An undo history would keep every dropped line.
        document()->setUndoRedoEnabled(false);
        // The document drops its own oldest paragraphs at this limit, so insertPending() can
        // simply add at the end.
        setMaximumBlockCount(model->maxLines());
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setReadOnly(model->readOnly());
        m_flush.setSingleShot(true);
        connect(&m_flush, &QTimer::timeout, this, &MemoView::flush);
        connect(model->events(), &MemoEvents::linesReset, this, &MemoView::reset);
        connect(model->events(), &MemoEvents::lineAppended, this, &MemoView::append);
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_updating) {
                // The operator's edit: lines still waiting go in first, so none is lost.
                if (!m_pending.isEmpty()) {
                    insertPending();
                }
                m_updating = true;
                m_model->setText(toCp949(toPlainText()));
                m_updating = false;
            }
        });
        // The operator's reading position: new text follows the bottom only when he was
        // there.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            // The view's own insertions move the bar too; counting them would lose the place the
            // operator had scrolled to.
            if (!m_updating) {
                m_following = value >= verticalScrollBar()->maximum();
                m_position = value;
            }
        });
        connect(model->events(), &ControlEvents::changed, this, [this](Control::Aspect aspect) {
            if (aspect == Control::Aspect::Options) {
                setReadOnly(m_model->readOnly());
                setMaximumBlockCount(m_model->maxLines());
            }
        });
        reset();
    }

private:
    void reset() {
        // The model's lines are shown as a whole here, so waiting lines would otherwise appear a
        // second time.
        m_pending.clear();
        m_shownAtOnce = 0;
        // Set while the text is replaced, so that textChanged is not taken for an edit and written
        // back to the model.
        m_updating = true;
        setPlainText(displayText(m_model->lines()));
        keepReadingPosition();
        m_updating = false;
    }

    // Replacing the text moves the scroll bar, so it is put back: to the bottom when following,
    // otherwise to the old value as far as that still exists. A position of 500 in a text that now
    // ends at 300 becomes 300.
    void keepReadingPosition() {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(m_following ? bar->maximum() : qMin(m_position, bar->maximum()));
    }

    void append(const QByteArray& line) {
        if (!m_flush.isActive()) {
            // An interval of 0 fires when the event loop next comes round, which is the end of the
            // turn for lines arriving now. A running timer is not restarted, or a steady flood
            // would keep putting it off.
            m_flush.start(0);
        }
        m_pending.append(line);
        if (m_pending.size() == 1 && m_shownAtOnce < kShownAtOnce) {
            ++m_shownAtOnce;
            insertPending();
        } else if (m_pending.size() > m_model->maxLines()) {
            // More lines than the scrollback holds would be dropped by the document anyway. Each
            // call adds one line, so taking one away keeps the limit.
            m_pending.removeFirst();
        }
    }

    // A spell without waiting lines ends the flood.
    void flush() {
        // The timer is not started again here, so a quiet memo costs nothing until its next line.
        if (m_pending.isEmpty()) {
            m_shownAtOnce = 0;
            return;
        }
        insertPending();
        m_flush.start(kFloodRefreshMs);
    }

    // Each model line is one paragraph, empty ones included.
    static QString displayText(const QList<QByteArray>& lines) {
        QStringList shown;
        shown.reserve(lines.size());
        for (const QByteArray& line : lines) {
            shown.append(displayLine(line));
        }
        return shown.join(QLatin1Char('\n'));
    }

    void insertPending() {
        m_updating = true;
        // Adding paragraphs to a document, and dropping as many from its start, costs several
        // times what setting a whole text of the same length costs.
        if (m_pending.size() * 4 >= m_model->lines().size()) {
            // Chosen when a quarter or more of the lines are waiting, say 25 of 100. It relies on
            // the model already holding the waiting lines, as they are not added separately.
            setPlainText(displayText(m_model->lines()));
        } else {
            // A separate cursor on the document leaves the operator's own cursor and selection
            // alone.
            QTextCursor cursor(document());
            cursor.movePosition(QTextCursor::End);
            // The leading line break starts a new paragraph after the last one. There is text to
            // follow, since this branch is taken only when the model has more than four times as
            // many lines as are waiting.
            cursor.insertText(QLatin1Char('\n') + displayText(m_pending));
        }
        // Done before m_updating is cleared, so the move is not recorded as the operator's.
        keepReadingPosition();
        m_pending.clear();
        m_updating = false;
    }

    Memo* m_model;
    // Lines not shown yet, as the model holds them: only those that stay in the scrollback
    // are ever decoded and laid out.
    QList<QByteArray> m_pending;
    // Runs while lines are coming in: first with no delay, then at the refresh interval until it
    // finds nothing waiting.
    QTimer m_flush;
    int m_shownAtOnce = 0;
    // True while the view itself changes the text; the textChanged and scroll handlers then stand
    // back.
    bool m_updating = false;
    // Starts true, so a new memo follows its latest line until the operator scrolls up.
    bool m_following = true;
    int m_position = 0;
};

QWidget* buildMemo(Memo* model, QWidget* parent) {
    return new MemoView(model, parent);
}

// Creates the widgets of all child controls inside the container, going down through nested
// containers by way of buildControlWidget. The host is returned for callers that want the children
// laid out straight away, as buildPageOnce does.
ControlHost* buildChildren(Control* model, QWidget* container) {
    auto* host = new ControlHost(container);
    for (Control* child : model->children()) {
        buildControlWidget(child, host);
    }
    return host;
}

QWidget* buildPanel(Panel* model, QWidget* parent) {
    auto* frame = new QFrame(parent);
    if (model->bevel() == Panel::Raised) {
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    }
    // Without this the frame would not paint the window colour that applyStyle gives it.
    frame->setAutoFillBackground(true);
    buildChildren(model, frame);
    return frame;
}

QWidget* buildGroupBox(GroupBox* model, QWidget* parent) {
    auto* group = new QGroupBox(parent);
    // Opaque, so that groups stacked in one place show only the top one.
    group->setAutoFillBackground(true);
    auto apply = [model, group] { group->setTitle(fromCp949(model->caption()).trimmed()); };
    QObject::connect(model->events(), &ControlEvents::changed, group,
                     [apply](Control::Aspect aspect) {
                         if (aspect == Control::Aspect::Caption) {
                             apply();
                         }
                     });
    apply();
    buildChildren(model, group);
    return group;
}

QWidget* buildCheckBox(CheckBox* model, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    QObject::connect(box, &QCheckBox::clicked, box, [model, box] {
        // Qt has already flipped the tick when clicked arrives. The model decides what the click
        // means and the box is then set to its answer, so a refused click is undone. setChecked
        // does not raise clicked, so this does not repeat.
        model->click();
        box->setChecked(model->checked());
    });
    auto apply = [model, box] {
        box->setText(fromCp949(model->caption()));
        box->setChecked(model->checked());
    };
    QObject::connect(
        model->events(), &ControlEvents::changed, box, [apply](Control::Aspect aspect) {
            if (aspect == Control::Aspect::Caption || aspect == Control::Aspect::Value) {
                apply();
            }
        });
    apply();
    return box;
}

QWidget* buildRadioButton(RadioButton* model, QWidget* parent) {
    auto* button = new QRadioButton(parent);
    // With Qt's own exclusion on, the buttons of one parent would untick each other without the
    // model knowing, and Qt would refuse to clear the one that is ticked.
    button->setAutoExclusive(false);
    QObject::connect(button, &QRadioButton::clicked, button, [model, button] {
        model->click();
        button->setChecked(model->checked());
    });
    auto apply = [model, button] {
        button->setText(fromCp949(model->caption()));
        button->setChecked(model->checked());
    };
    QObject::connect(
        model->events(), &ControlEvents::changed, button, [apply](Control::Aspect aspect) {
            if (aspect == Control::Aspect::Caption || aspect == Control::Aspect::Value) {
                apply();
            }
        });
    apply();
    return button;
}

QWidget* buildRadioGroup(RadioGroup* model, QWidget* parent) {
    auto* group = new QGroupBox(parent);
    auto* layout = new QGridLayout(group);
    layout->setContentsMargins(4, 2, 2, 4);
    // Buttons are made anew only when their number changes; a new caption, text or choice is
    // applied to the existing ones. The same helper serves the first build and each later change.
    auto apply = [model, group, layout] {
        group->setTitle(fromCp949(model->caption()).trimmed());
        QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
        if (buttons.size() != model->items().size()) {
            qDeleteAll(buttons);
            buttons.clear();
            const int columns = qMax(1, model->columns());
            // Rounds up so that every item gets a place: 5 items in 2 columns give (5 + 1) / 2 = 3
            // rows. Item 4 then lands in row 4 % 3 = 1 of column 4 / 3 = 1. With no items rows is
            // 0, but the loop that divides by it does not run.
            const int rows = (model->items().size() + columns - 1) / columns;
            for (int i = 0; i < model->items().size(); ++i) {
                auto* button = new QRadioButton(group);
                button->setAutoExclusive(false);
                button->setObjectName(
                    QStringLiteral("%1_%2").arg(QString::fromLatin1(model->name())).arg(i));
                // Items run down each column, then on to the next one.
                layout->addWidget(button, i % rows, i / rows);
                QObject::connect(button, &QRadioButton::clicked, button, [model, button, i] {
                    model->click(i);
                    // The clicked button follows the model's choice, so it is cleared again if the
                    // model kept another item.
                    button->setChecked(model->itemIndex() == i);
                });
                buttons.append(button);
            }
        }
        for (int i = 0; i < buttons.size(); ++i) {
            buttons[i]->setText(fromCp949(model->items()[i]));
            buttons[i]->setChecked(model->itemIndex() == i);
        }
    };
    QObject::connect(model->events(), &ControlEvents::changed, group,
                     [apply](Control::Aspect aspect) {
                         if (aspect == Control::Aspect::Caption ||
                             aspect == Control::Aspect::Items || aspect == Control::Aspect::Value) {
                             apply();
                         }
                     });
    apply();
    return group;
}

// The widgets of a page are built when it is first shown: most pages are never opened in a
// session, and the window comes up sooner without them.
void buildPageOnce(const QList<TabSheet*>& pages, QTabWidget* tabs, int index) {
    QWidget* sheet = tabs->widget(index);
    if (!sheet || sheet->property("built").toBool()) {
        return;
    }
    sheet->setProperty("built", true);
    buildChildren(pages[index], sheet)->layoutChildren();
    // Tab goes from the tab strip into the page's fields, then on to what follows the strip
    // (the window's buttons), whatever the order in which the pages were built.
    QList<QWidget*> fields;
    for (QWidget* w = sheet->nextInFocusChain(); w != sheet; w = w->nextInFocusChain()) {
        if (sheet->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) {
            fields.append(w);
        }
    }
    QWidget* previous = tabs->tabBar();
    for (QWidget* field : fields) {
        QWidget::setTabOrder(previous, field);
        previous = field;
    }
}

// The page in front when the window is built waits for its first paint: under the cover that
// hides the pages until the gateway's settings are read, it is not painted, so not built.
class FrontPageBuilder : public QObject {
public:
    // Needs a current page, which the caller checks. The tab widget owns this object, so it lasts
    // as long as the sheets it watches.
    FrontPageBuilder(QList<TabSheet*> pages, QTabWidget* tabs)
        : QObject(tabs), m_pages(std::move(pages)), m_tabs(tabs) {
        m_tabs->currentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The filter comes off before the page is built, so the work happens on the first
            // paint only.
            watched->removeEventFilter(this);
            buildPageOnce(m_pages, m_tabs, m_tabs->indexOf(static_cast<QWidget*>(watched)));
        }
        // The paint event is let through, so the sheet still draws itself.
        return false;
    }

private:
    QList<TabSheet*> m_pages;
    QTabWidget* m_tabs;
};

QWidget* buildPageControl(PageControl* model, QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    // The tab strip is in the Tab order on every style; its arrow keys move from page to page.
    tabs->tabBar()->setFocusPolicy(Qt::TabFocus);
    auto loading = std::make_shared<bool>(true);
    const QList<TabSheet*> pages = model->pages();
    for (TabSheet* page : pages) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(page->name()));
        tabs->addTab(sheet, fromCp949(page->caption()));
        auto apply = [tabs, sheet, page] {
            const int index = tabs->indexOf(sheet);
            tabs->setTabText(index, fromCp949(page->caption()));
            tabs->setTabVisible(index, page->tabVisible());
        };
        QObject::connect(
            page->events(), &ControlEvents::changed, tabs, [apply](Control::Aspect aspect) {
                if (aspect == Control::Aspect::Caption || aspect == Control::Aspect::Value) {
                    apply();
                }
            });
        apply();
    }
    auto apply = [model, tabs, loading] {
        *loading = true;
        tabs->setCurrentIndex(model->activePageIndex());
        *loading = false;
    };
    QObject::connect(model->events(), &ControlEvents::changed, tabs,
                     [apply](Control::Aspect aspect) {
                         if (aspect == Control::Aspect::Value) {
                             apply();
                         }
                     });
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [model, tabs, loading](int index) {
        if (*loading) {
            return;
        }
        model->selectPage(index);
        if (tabs->currentIndex() != model->activePageIndex()) {
            tabs->setCurrentIndex(model->activePageIndex());
        }
    });
    apply();
    if (tabs->currentWidget()) {
        new FrontPageBuilder(pages, tabs);
    }
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs,
                     [pages, tabs](int index) { buildPageOnce(pages, tabs, index); });
    return tabs;
}

QWidget* buildGauge(Gauge* model, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    // A progress value outside 0 to 100 is ignored by the bar, which keeps the last one it had.
    bar->setRange(0, 100);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    // The style sheet takes precedence over the palette, so the bar keeps these colours whatever
    // applyStyle sets.
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: white; border: 1px solid gray; color: black; }"
                       "QProgressBar::chunk { background: #87ceeb; }"));
    QObject::connect(model->events(), &ControlEvents::changed, bar,
                     [model, bar](Control::Aspect aspect) {
                         if (aspect == Control::Aspect::Value) {
                             bar->setValue(model->progress());
                         }
                     });
    bar->setValue(model->progress());
    return bar;
}

// A picture drawn when it is first painted: hidden banners and pages cost nothing at start.
class PictureWidget : public QWidget {
public:
    PictureWidget(Image* model, QWidget* parent) : QWidget(parent), m_model(model) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_pixmap.isNull()) {
            // Loaded once, at the size the model has on the first paint, and kept. If the widget
            // changes size later, the same pixmap is stretched to fit.
            m_pixmap = picture(m_model->picture(), m_model->bounds().size());
        }
        QPainter(this).drawPixmap(rect(), m_pixmap);
    }

private:
    Image* m_model;
    QPixmap m_pixmap;
};

QWidget* buildImage(Image* model, QWidget* parent) {
    return new PictureWidget(model, parent);
}

// An auto-sized label takes the size of its text, again when its font changes; any other
// keeps its place and size.
class LabelView : public QLabel {
public:
    LabelView(Label* model, QWidget* parent) : QLabel(parent), m_model(model) {
        connect(model->events(), &ControlEvents::changed, this, [this](Control::Aspect aspect) {
            if (aspect == Control::Aspect::Caption || aspect == Control::Aspect::Options ||
                aspect == Control::Aspect::Geometry) {
                apply();
            }
        });
        apply();
    }

protected:
    void changeEvent(QEvent* event) override {
        // The base class handles the change first, so the size asked for afterwards is that of the
        // new font.
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            fitToText();
        }
    }

private:
    void apply() {
        // Leaves a mark on the widget itself, readable by code that holds only a QWidget and not
        // the Label model.
        setProperty("autoSized", m_model->autoSize());
        setAlignment(m_model->centred() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        setText(fromCp949(m_model->caption()));
        // Comes last, since the size hint depends on the text just set.
        fitToText();
    }

    void fitToText() {
        if (m_model->autoSize()) {
            resize(sizeHint());
        }
    }

    Label* m_model;
};

QWidget* buildLabel(Label* model, QWidget* parent) {
    return new LabelView(model, parent);
}

QWidget* buildButton(Button* model, QWidget* parent) {
    auto* button = new QPushButton(parent);
    // Otherwise a button in a dialog could become the default just by taking the focus, and Enter
    // would press it.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [model] { model->click(); });
    auto apply = [model, button] {
        button->setText(fromCp949(model->caption()));
        // Follows the text each time, because a new caption may bring or lose a mnemonic for the
        // same key.
        setAccelerator(button, model->accelerator());
    };
    QObject::connect(
        model->events(), &ControlEvents::changed, button, [apply](Control::Aspect aspect) {
            if (aspect == Control::Aspect::Caption || aspect == Control::Aspect::Options) {
                apply();
            }
        });
    apply();
    return button;
}

QWidget* buildComboBox(ComboBox* model, QWidget* parent) {
    auto* box = new QComboBox(parent);
    // Keeps Enter in an editable box from adding the typed text to the list, which belongs to the
    // model.
    box->setInsertPolicy(QComboBox::NoInsert);
    // activated is raised by the operator's choice only, not by setCurrentIndex, so changes from
    // the model do not come back as picks.
    QObject::connect(box, &QComboBox::activated, box, [model](int index) { model->pick(index); });
    auto applyText = [model, box] {
        const QString text = fromCp949(model->text());
        // A text that is not among the items gives -1, which leaves the list with nothing chosen.
        const int index = model->items().indexOf(model->text());
        const QSignalBlocker quiet(box);
        if (model->editable()) {
            if (box->currentText() != text) {
                // The index goes first: choosing an item writes that item's text into the field,
                // and the edit text set next has to win. An unchanged text is left alone, which
                // spares the cursor of someone typing.
                box->setCurrentIndex(index);
                box->setEditText(text);
            }
        } else {
            box->setCurrentIndex(index);
        }
    };
    auto applyItems = [model, box, applyText] {
        QStringList items;
        for (const QByteArray& item : model->items()) {
            items.append(fromCp949(item));
        }
        {
            const QSignalBlocker quiet(box);
            box->clear();
            box->addItems(items);
        }
        // Clearing the list also lost the choice, so it is restored from the model's text.
        applyText();
    };
    auto applyOptions = [model, box, applyItems] {
        // A new box is not editable, so for a plain list the first call returns here and the items
        // come from the separate applyItems() call at the end of the builder.
        if (box->isEditable() == model->editable()) {
            return;
        }
        box->setEditable(model->editable());
        if (model->editable()) {
            auto* line = new FieldLineEdit(box);
            // The box takes over the field and frees it. Using FieldLineEdit gives the box the
            // same handling of Alt and Ctrl keys as the other fields.
            box->setLineEdit(line);
            line->setValidator(new Cp949Validator(line));
            QObject::connect(line, &QLineEdit::textEdited, box,
                             [model](const QString& text) { model->type(toCp949(text)); });
        }
        applyItems();
    };
    QObject::connect(model->events(), &ControlEvents::changed, box,
                     [applyText, applyItems, applyOptions](Control::Aspect aspect) {
                         if (aspect == Control::Aspect::Items) {
                             applyItems();
                         } else if (aspect == Control::Aspect::Text) {
                             applyText();
                         } else if (aspect == Control::Aspect::Options) {
                             applyOptions();
                         }
                     });
    applyOptions();
    applyItems();
    return box;
}

// The casts are unchecked, so a control's kind has to match its class. Forms, tab sheets and menu
// items get no widget here; the sheets are made by buildPageControl.
QWidget* createWidget(Control* control, QWidget* parent) {
    switch (control->kind()) {
        case Control::Kind::Form:
        case Control::Kind::TabSheet:
        case Control::Kind::MenuItem:
            return nullptr;
        case Control::Kind::Panel:
            return buildPanel(static_cast<Panel*>(control), parent);
        case Control::Kind::GroupBox:
            return buildGroupBox(static_cast<GroupBox*>(control), parent);
        case Control::Kind::Label:
            return buildLabel(static_cast<Label*>(control), parent);
        case Control::Kind::Button:
            return buildButton(static_cast<Button*>(control), parent);
        case Control::Kind::Edit:
            return buildEdit(static_cast<Edit*>(control), parent);
        case Control::Kind::Memo:
            return buildMemo(static_cast<Memo*>(control), parent);
        case Control::Kind::CheckBox:
            return buildCheckBox(static_cast<CheckBox*>(control), parent);
        case Control::Kind::RadioButton:
            return buildRadioButton(static_cast<RadioButton*>(control), parent);
        case Control::Kind::RadioGroup:
            return buildRadioGroup(static_cast<RadioGroup*>(control), parent);
        case Control::Kind::PageControl:
            return buildPageControl(static_cast<PageControl*>(control), parent);
        case Control::Kind::StringGrid:
            return new GridWidget(static_cast<StringGrid*>(control), parent);
        case Control::Kind::Gauge:
            return buildGauge(static_cast<Gauge*>(control), parent);
        case Control::Kind::Image:
            return buildImage(static_cast<Image*>(control), parent);
        case Control::Kind::ComboBox:
            return buildComboBox(static_cast<ComboBox*>(control), parent);
    }
    return nullptr;
}

// A focused button that goes (Connect giving way to Disconnect) hands the focus to its
// window's default button once the swap is done, not to whatever follows in the tab order,
// so that Enter keeps meaning what it meant.
void keepFocusOnTheDefaultButton(Control* button) {
    Control* root = button;
    while (root->parentControl()) {
        root = root->parentControl();
    }
    auto* form = dynamic_cast<Form*>(root);
    if (!form) {
        return;
    }
    // Waits for the event loop, by which time the handlers now running have finished. With the
    // form as context, the call is dropped if the form is gone by then.
    QTimer::singleShot(0, form, [form] {
        if (Button* fallback = form->defaultButton()) {
            fallback->setFocus();
        }
    });
}

}  // namespace

// Gives the button an Alt key shortcut, changes it, or clears it when the letter is 0. Each button
// has at most one, found again by its object name, so repeated calls do not pile up shortcuts. The
// letter must be a capital, since Qt::Key has the codes of capitals: 'O' is Key_O. Set the
// button's text before calling: with "&OK" and 'O' the text's own mnemonic does the work and the
// shortcut is left without a key.
void setAccelerator(QAbstractButton* button, char letter) {
    auto* shortcut =
        button->findChild<QShortcut*>(QStringLiteral("accelerator"), Qt::FindDirectChildrenOnly);
    if (!shortcut && !letter) {
        return;
    }
    if (!shortcut) {
        shortcut = new QShortcut(button);
        shortcut->setObjectName(QStringLiteral("accelerator"));
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            // The shortcut works across the whole window, so a disabled or hidden button has to be
            // ruled out here.
            if (button->isEnabled() && button->isVisible()) {
                button->animateClick();
            }
        });
    }
    const QKeySequence wanted =
        letter ? QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(letter))) : QKeySequence();
    // Two shortcuts of one key would cancel each other out.
    shortcut->setKey(QKeySequence::mnemonic(button->text()) == wanted ? QKeySequence() : wanted);
}

// Named roles are looked up in the palette given, so they follow the desktop's colours. Default
// gives an invalid colour, which applyStyle takes to mean that nothing is to be set.
QColor colorOf(const ColorHint& hint, const QPalette& palette) {
    switch (hint.role) {
        case ColorHint::Window:
            return palette.color(QPalette::Base);
        case ColorHint::Light3D:
            return palette.color(QPalette::Midlight);
        case ColorHint::ButtonFace:
            return palette.color(QPalette::Button);
        case ColorHint::Highlight:
            return palette.color(QPalette::Highlight);
        case ColorHint::Custom:
            // The alpha part of the number is ignored and the colour is opaque: 0xFF0000 is plain
            // red.
            return QColor::fromRgb(static_cast<QRgb>(hint.rgb));
        case ColorHint::Default:
            break;
    }
    return {};
}

void applyCommon(Control* control, QWidget* widget) {
    widget->setEnabled(control->enabled());
    widget->setVisible(control->visible());
    if (!control->hint().isEmpty()) {
        widget->setToolTip(fromCp949(control->hint()));
    }
    applyStyle(control, widget);
}

// Gives the widget the font and colours of its control, on creation and again on each Font or
// Color change. A colour the control leaves at Default is not touched in the palette.
void applyStyle(Control* control, QWidget* widget) {
    ++viewCounters().styles;
    const QWidget* parent = widget->parentWidget();
    // Hints that leave family or size open take them from the parent widget's font.
    widget->setFont(fontFor(control->font(), parent ? parent->font() : widget->font()));
    QPalette palette = widget->palette();
    // System colours are the application's: a colour set earlier is not one of them.
    const QPalette system = QApplication::palette(widget);
    const QColor background = colorOf(control->color(), system);
    if (background.isValid()) {
        // Text areas paint their base; containers their window colour, which their children
        // inherit without changing their own text areas.
        const bool textArea = control->kind() == Control::Kind::Edit ||
                              control->kind() == Control::Kind::Memo ||
                              control->kind() == Control::Kind::StringGrid;
        palette.setColor(textArea ? QPalette::Base : QPalette::Window, background);
        widget->setAutoFillBackground(true);
    }
    const QColor text = colorOf(control->font().color, system);
    if (text.isValid()) {
        // Both roles are set because labels draw with WindowText and text fields with Text.
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
    }
    widget->setPalette(palette);
}

QWidget* buildControlWidget(Control* control, ControlHost* host) {
    QWidget* widget = createWidget(control, host->container());
    if (!widget) {
        return nullptr;
    }
    widget->setObjectName(QString::fromLatin1(control->name()));
    host->addChild(control, widget);
    QObject::connect(control->events(), &ControlEvents::changed, widget,
                     [control, widget, host](Control::Aspect aspect) {
                         switch (aspect) {
                             case Control::Aspect::Enabled:
                                 widget->setEnabled(control->enabled());
                                 break;
                             case Control::Aspect::Visible: {
                                 const bool hadFocus = widget->hasFocus();
                                 widget->setVisible(control->visible());
                                 // Aligned siblings take up the room it leaves or needs.
                                 host->layoutChildren();
                                 if (hadFocus && !control->visible() &&
                                     control->kind() == Control::Kind::Button) {
                                     keepFocusOnTheDefaultButton(control);
                                 }
                                 break;
                             }
                             case Control::Aspect::Geometry:
                                 host->layoutChildren();
                                 break;
                             case Control::Aspect::Font:
                             case Control::Aspect::Color:
                                 applyStyle(control, widget);
                                 break;
                             case Control::Aspect::Hint:
                                 widget->setToolTip(fromCp949(control->hint()));
                                 break;
                             default:
                                 break;
                         }
                     });
    QObject::connect(control->events(), &ControlEvents::focusRequested, widget,
                     [widget] { widget->setFocus(Qt::OtherFocusReason); });
    applyCommon(control, widget);
    return widget;
}
