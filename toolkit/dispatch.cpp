#include "toolkit/dispatch.h"

#include <exception>

#include "toolkit/message_box.h"

void dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        messageBox(QByteArray(e.what()), "Error", MsgIcon::Error, MsgButtons::Ok);
    }
}
