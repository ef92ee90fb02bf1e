/*
 * Writes the suggestions, in the order given, as a JSON array of three-element arrays; names and
 * paths go through write_json_string, and an empty list gives "[]".
 */
#include "core/tuple_list_json.hpp"

#include "core/json_writer.hpp"

std::string write_tuple_list_json(const std::vector<Suggestion>& suggestions) {
    std::string out;
    out.push_back('[');
    bool first = true;
    for (const Suggestion& suggestion : suggestions) {
        // Putting the comma before each later element avoids a trailing one.
        if (!first)
            out.push_back(',');
        first = false;
        out.push_back('[');
        out += std::to_string(suggestion.group_index);
        out.push_back(',');
        write_json_string(out, suggestion.name);
        out.push_back(',');
        write_json_string(out, suggestion.path);
        out.push_back(']');
    }
    out.push_back(']');
    return out;
}
