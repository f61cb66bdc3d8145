#pragma once

#include <functional>

#include <QByteArray>
#include <QList>

#include "toolkit/message_box.h"

struct ShownBox {
    QByteArray text;
    QByteArray caption;
    MsgIcon icon;
    MsgButtons buttons;
    MsgResult defaultAnswer;
};

// Records every box and answers it: from the scripted answers first, then with the box's
// first button (OK or Yes, whatever its default). While a box is "open" it runs whileOpen, as a
// modal loop would run events.
class FakeMessageBoxes : public MessageBoxService {
public:
    FakeMessageBoxes();
    ~FakeMessageBoxes() override;

    MsgResult show(const QByteArray& text, const QByteArray& caption, MsgIcon icon,
                   MsgButtons buttons, MsgResult defaultAnswer) override;

    QList<ShownBox> shown;
    QList<MsgResult> answers;
    std::function<void()> whileOpen;
};
