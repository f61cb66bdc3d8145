#pragma once

#include <QByteArray>

enum class MsgIcon { Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgResult { Ok, Cancel, Yes, No };

// Shows modal message boxes. The view implements it with real dialogs; tests script it.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MsgResult show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                           MsgButtons buttons) = 0;
};

// Installs the service every box goes through; nullptr restores the fallback, which
// prints the box to stderr and answers with its first button.
void setMessageBoxService(MessageBoxService* service);

MsgResult messageBox(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                     MsgButtons buttons = MsgButtons::Ok);
