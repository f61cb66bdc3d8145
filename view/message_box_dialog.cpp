#include "view/message_box_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "toolkit/text_codec.h"
#include "toolkit/ui_texts.h"
#include "view/widget_factory.h"

namespace {

// A word longer than this (a path, a line of a file, a gateway's remark) may break.
constexpr int kLongWord = 32;

// Where a word longer than kLongWord may break: after a separator of paths and names, and
// every kLongWord characters without one. Without it the box grows as wide as the word, past
// the window and the screen.
QString breakableWords(const QString& text) {
    const QChar mayBreak(0x200B);  // a zero-width space
    const QString separators = QStringLiteral("/\\_-.,:;=&?");
    QString out;
    QString word;
    const auto endWord = [&] {
        if (word.size() > kLongWord) {
            int run = 0;
            for (const QChar c : word) {
                out += c;
                if (++run >= kLongWord || separators.contains(c)) {
                    out += mayBreak;
                    run = 0;
                }
            }
        } else {
            out += word;
        }
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace()) {
            endWord();
            out += c;
        } else {
            word += c;
        }
    }
    endWord();
    return out;
}

// The windows break a message's lines with CR; the box with LF.
QString boxText(const QByteArray& text) {
    QString shown = fromCp949(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return breakableWords(shown);
}

}  // namespace

MsgResult MessageBoxDialog::show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                                 MsgButtons buttons, MsgResult defaultAnswer) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(fromCp949(shownBoxCaption(caption)));
    box.setText(boxText(text));
    switch (icon) {
        case MsgIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    // The buttons speak the language file's language; Alt with their first English letter
    // presses them, as Escape presses Cancel or No.
    const UiTexts& texts = uiTexts();
    auto add = [&box](const QByteArray& text, QMessageBox::ButtonRole role, char letter) {
        QPushButton* button = box.addButton(fromCp949(text), role);
        setAccelerator(button, letter);
        return button;
    };
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    switch (buttons) {
        case MsgButtons::Ok:
            ok = add(texts.ok, QMessageBox::AcceptRole, 'O');
            box.setEscapeButton(ok);
            break;
        case MsgButtons::OkCancel:
            ok = add(texts.ok, QMessageBox::AcceptRole, 'O');
            cancel = add(texts.cancel, QMessageBox::RejectRole, 'C');
            box.setEscapeButton(cancel);
            break;
        case MsgButtons::YesNo:
            yes = add(texts.yes, QMessageBox::YesRole, 'Y');
            no = add(texts.no, QMessageBox::NoRole, 'N');
            box.setEscapeButton(no);
            break;
    }
    // Enter presses the default answer; one the buttons do not offer gives the first button.
    const auto buttonOf = [&](MsgResult answer) {
        switch (answer) {
            case MsgResult::Ok:
                return ok;
            case MsgResult::Cancel:
                return cancel;
            case MsgResult::Yes:
                return yes;
            case MsgResult::No:
                return no;
        }
        return ok;
    };
    QPushButton* chosen = buttonOf(defaultAnswer);
    box.setDefaultButton(chosen ? chosen : (ok ? ok : yes));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    if (pressed && pressed == cancel) {
        return MsgResult::Cancel;
    }
    if (yes || no) {
        return pressed == yes ? MsgResult::Yes : MsgResult::No;
    }
    return pressed == ok ? MsgResult::Ok : MsgResult::Cancel;
}
