#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"

// Bytes from a gateway into the receive path: the first byte picks the mode and the link,
// the second the response being read (the save handshake among them), the third where the
// bytes are cut into two receive events. The console, the status text and the grid keep what
// every earlier input left in them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWorld& world = FuzzWorld::get();
    world.reset();
    if (size < 3) {
        return 0;
    }
    using R = RequestCode;
    static const qint32 codes[] = {R::None,
                                   R::Wan,
                                   R::Lan,
                                   R::Dns,
                                   R::AutoUpgrade,
                                   R::Service,
                                   R::ServicePort,
                                   R::Login,
                                   R::Version,
                                   R::Model,
                                   R::Voip,
                                   R::Save,
                                   R::GatekeeperStatus,
                                   R::WanStatus,
                                   R::Pstn};
    TF_Connection& c = *F_Connection;
    c.Status_Mode = data[0] & 1;
    c.Status_Follow_Up = data[0] & 4;
    const auto link = (data[0] & 2) ? TF_Connection::Link::Serial : TF_Connection::Link::Tcp;
    c.Request_Code = codes[data[1] % (sizeof codes / sizeof codes[0])];
    c.Start_Tag_Count = data[1] & 0x40 ? 1 : 0;
    c.Script_Sent = data[1] & 0x80;
    const char* bytes = reinterpret_cast<const char*>(data + 3);
    const int count = static_cast<int>(size - 3);
    const int cut = count == 0 ? 0 : data[2] % (count + 1);
    c.receiveBytes(bytes, cut, link);
    c.receiveBytes(bytes + cut, count - cut, link);
    FuzzWorld::checkBounds();
    return 0;
}
