/*
 * Takes the message box service's place from construction to destruction, answering each box at
 * once.
 */
#include "tests/support/fake_message_boxes.h"

FakeMessageBoxes::FakeMessageBoxes() {
    setMessageBoxService(this);
}

FakeMessageBoxes::~FakeMessageBoxes() {
    setMessageBoxService(nullptr);
}

MsgResult FakeMessageBoxes::show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                                 MsgButtons buttons, MsgResult defaultAnswer) {
    shown.append({text, caption, icon, buttons, defaultAnswer});
    if (whileOpen) {
        whileOpen();
    }
    // Read only after whileOpen has run, so a box shown from inside it takes the earlier scripted
    // answer.
    if (!answers.isEmpty()) {
        return answers.takeFirst();
    }
    return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
}
