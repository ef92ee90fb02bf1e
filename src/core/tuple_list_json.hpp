#pragma once

#include <string>
#include <vector>

#include "core/suggestion.hpp"

// The `defaults` answer: [[group,"name","path"],...], written straight into the text.
std::string write_tuple_list_json(const std::vector<Suggestion>& suggestions);
