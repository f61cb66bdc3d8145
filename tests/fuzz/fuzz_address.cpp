#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit/address_typing.h"
#include "toolkit/dotted_address.h"
#include "toolkit/text_words.h"

// Any text into the address helpers and the address fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWorld::get().reset(LinkKind::Tcp);
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TF_zorv_config_main& m = *F_zorv_config_main;
    m.IP_Add_Check(text);
    for (int dots = 0; dots < 4; ++dots) {
        m.Get_GW_IP(text, dots);
    }
    textBefore(text, '.');
    removeBlanks(text);
    // The one dotted-address rule: a text is valid exactly when nothing is said against it.
    if (readDottedAddress(text).valid() != dottedAddressProblem(text).isEmpty()) {
        __builtin_trap();
    }
    readAddressField(text);
    meantAsAddress(text);
    m.ED_Static_Netmask.setText("");
    m.ED_Static_router.setText("");
    m.ED_Static_IP_address.setText(text);
    m.ED_Static_IP_addressExit();
    m.IP_Add_Check(m.ED_Static_router.text());
    // The text typed, key by key, into a field that holds it: whatever the keys, the field
    // shows three dots and groups of three digits at most, which its slots hold exactly.
    AddressTyping typed{shownAddress(m.ED_Static_IP_address.text()), 0, 0, 0};
    for (const char key : text) {
        typed = typeIntoAddress({typed.shown, typed.cursor + (key & 3), key & 7, key & 3}, key);
        const QByteArray field = Edit::alignToAddress(typed.shown);
        QByteArray shown = field;
        shown.replace(' ', "");
        if (typed.shown.count('.') != 3 || shown != typed.shown || typed.cursor < 0 ||
            typed.cursor > typed.shown.size()) {
            __builtin_trap();
        }
    }
    return 0;
}
