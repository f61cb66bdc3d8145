#pragma once

#include <QCoreApplication>
#include <memory>

#include "app/U_debug.h"
#include "app/U_zorv_config_main.h"
#include "app/window_set.h"
#include "gateway/line_rules.h"
#include "tests/fuzz/fuzz_response.h"
#include "toolkit/message_box.h"
#include "transport/fake_link.h"

// One window set for the whole run, message boxes answered quietly with their first button.
class FuzzWorld : public MessageBoxService {
public:
    static FuzzWorld& get() {
        static FuzzWorld world;
        return world;
    }

    MsgResult show(const QByteArray&, const QByteArray&, MsgIcon, MsgButtons buttons,
                   MsgResult) override {
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }

    // The state of the link starts afresh with every input, on a fresh link of the kind
    // given; the console, the status text and the phone grid are left as they are, so that
    // their bounds hold over the whole run.
    FakeLink& reset(LinkKind kind) {
        GatewaySession& c = F_zorv_config_main->session();
        c.resetFraming();
        auto link = std::make_unique<FakeLink>(kind);
        FakeLink& fake = *link;
        c.useLink(std::move(link));
        fake.open();
        // The link of the last input goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fake;
    }

    // Bytes from the far end, read to the end as the event loop would.
    static void arrive(FakeLink& link, const char* bytes, int count) {
        link.write(QByteArray(bytes, count));
        while (link.bytesWaiting() > 0) {
            QCoreApplication::processEvents();
        }
    }

    // Stops the run when the console, the status text or the grid grew past its bound.
    static void checkBounds() {
        const TF_zorv_config_main& m = *F_zorv_config_main;
        if (F_Debug->Display.lines().size() > F_Debug->Display.maxLines() ||
            m.M_State_Info.lines().size() > m.M_State_Info.maxLines() ||
            m.SG_VoIP_Phone_number.rowCount() > kMaxVoicePorts + 1) {
            __builtin_trap();
        }
    }

private:
    FuzzWorld() {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        setMessageBoxService(this);
        windows = std::make_unique<WindowSet>();
    }

    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<WindowSet> windows;
};
