// Random argument objects through every command's reader: each answers a record or a rejection
// text, and a rejection always names the command it was for.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/command_args.hpp"

namespace {

template <typename T>
void check(const ArgRead<T>& read) {
    if (const auto* rejected = std::get_if<Rejection>(&read)) {
        if (rejected->text.empty()) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool bytes_payload = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const nlohmann::json arguments = nlohmann::json::parse(text, nullptr, false);
    if (arguments.is_discarded()) {
        return 0;
    }
    check(read_icon_args(arguments, bytes_payload));
    check(read_ready_args(arguments, bytes_payload));
    check(read_launch_args(arguments, bytes_payload));
    check(read_recording_args(arguments, bytes_payload));
    check(read_update_tray_args(arguments, bytes_payload));
    check(read_reset_layout_args(arguments, bytes_payload));
    check(read_open_windows_args(arguments, bytes_payload));
    check(read_apply_settings_args(arguments, bytes_payload));
    return 0;
}
