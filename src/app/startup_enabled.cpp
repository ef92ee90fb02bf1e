/*
 * Checks for a portable data folder first, then turns the entry query's bool-or-string variant
 * into the matching answer.
 */
#include "app/startup_enabled.hpp"

#include "app/data_folder.hpp"
#include "win/startup_entry.hpp"

Answer startup_enabled() {
    if (PORTABLE_DATA_DIR.get())
        return answer_null();
    auto enabled = startup_entry_enabled();
    if (auto* error = std::get_if<std::string>(&enabled))
        return answer_error(std::move(*error));
    return answer_value(std::get<bool>(enabled));
}
