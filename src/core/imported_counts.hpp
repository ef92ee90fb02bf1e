#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/arg_reader.hpp"

// The numbers of programs and of folders that a first-run layout placed: [programs, folders].
using CountsPair = std::pair<std::uint64_t, std::uint64_t>;

// Reads the optional counts pair under "imported": none when absent or null, else an array of
// exactly two unsigned 64-bit integers.
ArgRead<std::optional<CountsPair>> imported_counts_arg(const ArgSource& source);

// null for none, else [programs, folders].
nlohmann::json imported_counts_json(const std::optional<CountsPair>& counts);
