// libFuzzer entry point of one target, chosen when the fuzzer is built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_targets.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ink::fuzz::FuzzTarget* target = [] {
        ink::log::setEnabled(false);
        auto* t = ink::fuzz::findFuzzTarget(INKGUARD_FUZZ_TARGET);
        if (!t) std::abort();
        return t;
    }();
    target->run({reinterpret_cast<const char*>(data), size});
    return 0;
}
