// Hot key texts through both grammars: the accelerator and the tap spec. An accepted accelerator
// is written again by its key's code name and must read back as the same key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/accelerator.hpp"
#include "core/hotkey_text.hpp"
#include "core/tap_hotkey.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parse_tap_hotkey(text);
    parse_hotkey_spec(text);
    if (const auto accelerator = parse_accelerator(text)) {
        const std::string again = "Ctrl+" + std::string(key_code_name(accelerator->key_code));
        const auto reread = parse_accelerator(again);
        if (!reread || reread->key_code != accelerator->key_code) {
            __builtin_trap();
        }
    }
    return 0;
}
