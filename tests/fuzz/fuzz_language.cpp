/*
 * Hands the fuzzer's bytes as one text to applyLanguageText, after FuzzWorld has put a fresh link
 * in place.
 */
#include <cstddef>
#include <cstdint>

#include "app/language_table.h"
#include "tests/fuzz/fuzz_support.h"

// Any contents of language.cfg.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWorld::get().reset(LinkKind::Tcp);
    applyLanguageText(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
