#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"

// Bytes from a gateway into the receive path: the first byte picks the mode and the link,
// the second the response being read (the save handshake among them), the third where the
// bytes are cut into two receive events. The console, the status text and the grid keep what
// every earlier input left in them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWorld& world = FuzzWorld::get();
    if (size < 3) {
        return 0;
    }
    FakeLink& link = world.reset((data[0] & 2) ? LinkKind::Serial : LinkKind::Tcp);
    GatewaySession& c = F_zorv_config_main->session();
    c.Status_Mode = data[0] & 1;
    c.Status_Follow_Up = data[0] & 4;
    pickResponse(c, data[1]);
    const char* bytes = reinterpret_cast<const char*>(data + 3);
    const int count = static_cast<int>(size - 3);
    const int cut = count == 0 ? 0 : data[2] % (count + 1);
    FuzzWorld::arrive(link, bytes, cut);
    FuzzWorld::arrive(link, bytes + cut, count - cut);
    FuzzWorld::checkBounds();
    return 0;
}
