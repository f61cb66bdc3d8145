#pragma once

#include "toolkit/message_box.h"

// The message-box service of the real windows: a modal QMessageBox.
class MessageBoxDialog : public MessageBoxService {
public:
    MsgResult show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                   MsgButtons buttons, MsgResult defaultAnswer) override;
};
