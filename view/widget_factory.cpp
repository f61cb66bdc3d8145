#include "view/widget_factory.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "platform/controls.h"
#include "platform/text_codec.h"
#include "view/control_host.h"

namespace {

QFont fontFor(const FontHint& hint, const QFont& base) {
    QFont font = base;
    switch (hint.family) {
        case FontHint::Default:
            break;
        case FontHint::SansSerif:
            font.setStyleHint(QFont::SansSerif);
            font.setFamily(QStringLiteral("Sans Serif"));
            break;
        case FontHint::Monospace:
        case FontHint::Terminal:
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            break;
    }
    if (hint.pixelHeight > 0) {
        font.setPixelSize(hint.pixelHeight);
    }
    font.setBold(hint.bold);
    return font;
}

QColor colorFor(const ColorHint& hint, const QPalette& palette) {
    switch (hint.role) {
        case ColorHint::Window:
            return palette.color(QPalette::Base);
        case ColorHint::Light3D:
            return palette.color(QPalette::Midlight);
        case ColorHint::ButtonFace:
            return palette.color(QPalette::Button);
        case ColorHint::Custom:
            return QColor::fromRgb(static_cast<QRgb>(hint.rgb));
        case ColorHint::Default:
            break;
    }
    return {};
}

// Display text of a model line: the line ends a trace keeps are not shown.
QString displayLine(const QByteArray& line) {
    QByteArray shown = line;
    shown.replace('\r', "");
    return fromCp949(shown);
}

class LineEdit : public QLineEdit {
public:
    LineEdit(Edit* model, QWidget* parent) : QLineEdit(parent), m_model(model) {
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            QString clean = text;
            clean.remove(QLatin1Char('\r'));
            clean.remove(QLatin1Char('\n'));
            if (clean != text) {
                setText(clean);
            }
            m_model->setText(toCp949(clean));
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString typed = event->text();
        if (enter || (typed.size() == 1 && typed[0].unicode() < 0x80 && typed[0].isPrint())) {
            const char key = enter ? '\r' : static_cast<char>(typed[0].unicode());
            if (m_model->keyPress(key) == 0) {
                event->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    Edit* m_model;
};

QWidget* buildEdit(Edit* model, QWidget* parent) {
    auto* edit = new LineEdit(model, parent);
    edit->setFrame(true);
    auto apply = [model, edit] {
        const QString text = fromCp949(model->text());
        if (edit->text() != text) {
            edit->setText(text);
        }
        edit->setEchoMode(model->password() ? QLineEdit::Password : QLineEdit::Normal);
    };
    QObject::connect(model, &Control::changed, edit, apply);
    apply();
    return edit;
}

QWidget* buildMemo(Memo* model, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto updating = std::make_shared<bool>(false);
    auto reset = [model, memo, updating] {
        *updating = true;
        QStringList lines;
        for (const QByteArray& line : model->lines()) {
            lines.append(displayLine(line));
        }
        memo->setPlainText(lines.join(QLatin1Char('\n')));
        *updating = false;
    };
    QObject::connect(model, &Memo::linesReset, memo, reset);
    QObject::connect(model, &Memo::lineAppended, memo, [memo, updating](const QByteArray& line) {
        *updating = true;
        memo->appendPlainText(displayLine(line));
        *updating = false;
    });
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [model, memo, updating] {
        if (!*updating) {
            *updating = true;
            model->setText(toCp949(memo->toPlainText()));
            *updating = false;
        }
    });
    auto apply = [model, memo] { memo->setReadOnly(model->readOnly()); };
    QObject::connect(model, &Control::changed, memo, apply);
    apply();
    reset();
    return memo;
}

QWidget* buildHost(Control* model, QWidget* parent) {
    auto* host = new ControlHost(parent);
    const auto* panel = qobject_cast<const Panel*>(model);
    if (panel && panel->bevel() == Panel::Raised) {
        host->setFrameStyle(QFrame::Panel | QFrame::Raised);
    }
    host->setAutoFillBackground(true);
    for (Control* child : model->children()) {
        buildControlWidget(child, host);
    }
    return host;
}

}  // namespace

void applyCommon(Control* control, QWidget* widget) {
    widget->setEnabled(control->enabled());
    widget->setVisible(control->visible());
    widget->setFont(fontFor(control->font(), widget->parentWidget() ? widget->parentWidget()->font()
                                                                    : widget->font()));
    QPalette palette = widget->palette();
    const QColor background = colorFor(control->color(), palette);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Base, background);
        widget->setAutoFillBackground(true);
    }
    const QColor text = colorFor(control->font().color, palette);
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
    }
    widget->setPalette(palette);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(fromCp949(control->caption()));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(fromCp949(control->caption()));
    }
}

QWidget* buildControlWidget(Control* control, ControlHost* host) {
    QWidget* widget = nullptr;
    switch (control->kind()) {
        case Control::Kind::Form:
        case Control::Kind::Panel:
        case Control::Kind::GroupBox:
            widget = buildHost(control, host);
            break;
        case Control::Kind::Label:
            widget = new QLabel(host);
            break;
        case Control::Kind::Button: {
            auto* button = new QPushButton(host);
            button->setAutoDefault(false);
            auto* model = static_cast<Button*>(control);
            QObject::connect(button, &QPushButton::clicked, button, [model] { model->click(); });
            widget = button;
            break;
        }
        case Control::Kind::Edit:
            widget = buildEdit(static_cast<Edit*>(control), host);
            break;
        case Control::Kind::Memo:
            widget = buildMemo(static_cast<Memo*>(control), host);
            break;
    }
    widget->setObjectName(QString::fromLatin1(control->name()));
    host->addChild(control, widget);
    QObject::connect(control, &Control::changed, widget, [control, widget, host] {
        applyCommon(control, widget);
        host->layoutChildren();
    });
    applyCommon(control, widget);
    return widget;
}
