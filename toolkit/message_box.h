#pragma once

#include <QByteArray>

enum class MsgIcon { Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgResult { Ok, Cancel, Yes, No };

// Shows modal message boxes. The view implements it with real dialogs; tests script it.
// `defaultAnswer` is the button Enter presses.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MsgResult show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                           MsgButtons buttons, MsgResult defaultAnswer) = 0;
};

// Installs the service every box goes through; nullptr restores the fallback, which
// prints the box to stderr and answers with its default button.
void setMessageBoxService(MessageBoxService* service);

// A box whose first button (OK or Yes) is the default.
MsgResult messageBox(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                     MsgButtons buttons = MsgButtons::Ok);
// A box with the default answer given: a question whose first answer would lose work
// defaults to the other one.
MsgResult messageBox(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                     MsgButtons buttons, MsgResult defaultAnswer);
