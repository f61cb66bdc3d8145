#include <cstddef>
#include <cstdint>

#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/text_codec.h"

// Any file into the script reader, as Import and `apply` read one, and the settings it leaves
// written out again. The passwords are set first, so that a mask in a secret's place keeps
// one; a mask is never left in a password field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    isCp949Text(text);
    // Import and apply refuse a file with a control character other than the tab before its
    // lines reach the reader.
    for (const char b : text) {
        const auto c = static_cast<unsigned char>(b);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
            return 0;
        }
    }
    FuzzWorld::get().reset(LinkKind::Tcp);
    TF_zorv_config_main& m = *F_zorv_config_main;
    Edit* const secrets[] = {&m.ED_PPPoE_Password, &m.ED_PSTN_password, &m.ED_GK_password,
                             &m.ED_SIP_password, &m.ED_auto_upgrade_password};
    for (Edit* secret : secrets) {
        secret->setText(size % 2 ? QByteArray("kept") : QByteArray());
    }
    QList<KeptSecret> kept;
    readConfigurationScript(m, text, &kept);
    for (Edit* secret : secrets) {
        if (secret->text().contains('\x01')) {
            __builtin_trap();
        }
    }
    configurationScript(m);
    return 0;
}
