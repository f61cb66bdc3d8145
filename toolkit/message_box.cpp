#include "toolkit/message_box.h"

#include <cstdio>

namespace {

MessageBoxService* current = nullptr;

MsgResult firstButton(MsgButtons buttons) {
    return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}

}  // namespace

void setMessageBoxService(MessageBoxService* service) {
    current = service;
}

MsgResult messageBox(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                     MsgButtons buttons) {
    return messageBox(text, caption, icon, buttons, firstButton(buttons));
}

MsgResult messageBox(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                     MsgButtons buttons, MsgResult defaultAnswer) {
    if (current) {
        return current->show(text, caption, icon, buttons, defaultAnswer);
    }
    std::fprintf(stderr, "[%s] %s\n", caption.constData(), text.constData());
    return defaultAnswer;
}
