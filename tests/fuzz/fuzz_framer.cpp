#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "gateway/gateway_session.h"
#include "settings/settings_pages.h"
#include "tests/fuzz/fuzz_response.h"
#include "transport/fake_link.h"

namespace {

// A session over the settings pages alone, on a fake link and without a window: the framer
// and the reader with the rules they apply to the pages.
struct BareSession {
    BareSession() : app(argc, argv), session(pages) {}

    static inline int argc = 1;
    static inline char name[] = "fuzz";
    static inline char* argv[] = {name, nullptr};
    QCoreApplication app;
    SettingsPages pages{"TF_zorv_config_main"};
    GatewaySession session;
};

}  // namespace

// Bytes from a gateway through the session's framer and reader alone, without the real links,
// the windows and the receive target's bounds check, so that the byte-level paths get many
// inputs a second. The first byte picks the mode and the link, the second the response being
// read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BareSession bare;
    GatewaySession& c = bare.session;
    c.resetFraming();
    if (size < 2) {
        return 0;
    }
    // A phone grid filled by earlier inputs would make every script the writer sends long.
    bare.pages.SG_VoIP_Phone_number.setRowCount(2);
    c.counters.Voice_Port_Count = c.counters.Pots_Peer_Count = c.counters.Pattern_Count = 0;
    c.Status_Mode = data[0] & 1;
    pickResponse(c, data[1]);
    auto link = std::make_unique<FakeLink>(data[0] & 2 ? LinkKind::Serial : LinkKind::Tcp);
    FakeLink& far = *link;
    c.useLink(std::move(link));
    far.open();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    far.write(QByteArray(reinterpret_cast<const char*>(data) + 2, static_cast<int>(size) - 2));
    while (far.bytesWaiting() > 0) {
        QCoreApplication::processEvents();
    }
    return 0;
}
