/*
 * Splits a raw UTF-16 command line into arguments and tests the result for two switches. The
 * program path is scanned first with simpler rules, in which a backslash is an ordinary character;
 * a second loop then handles the rest with quoting and escapes. A non-empty line thus gives at
 * least one element, the program path at index 0.
 */
#include "core/command_line.hpp"

#include <algorithm>

namespace {

constexpr std::u16string_view BACKGROUND_SWITCH = u"--background";
constexpr std::u16string_view SIMULATE_FIRST_RUN_SWITCH = u"--simulate-first-run";

bool is_blank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

} // namespace

std::vector<std::u16string> split_command_line(std::u16string_view command_line) {
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    const std::size_t n = command_line.size();
    if (n == 0) {
        return arguments;
    }

    std::u16string program;
    bool quoted = false;
    for (; i < n; ++i) {
        const char16_t unit = command_line[i];
        if (unit == u'"') {
            quoted = !quoted;
        } else if (is_blank(unit) && !quoted) {
            break;
        } else {
            program += unit;
        }
    }
    arguments.push_back(std::move(program));

    while (i < n && is_blank(command_line[i])) {
        ++i;
    }
    std::u16string current;
    bool pending = false; // an argument has begun (it may still be empty, as in "")
    quoted = false;
    while (i < n) {
        const char16_t unit = command_line[i];
        if (is_blank(unit) && !quoted) {
            arguments.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before the next
            // argument.
            current.clear();
            pending = false;
            while (i < n && is_blank(command_line[i])) {
                ++i;
            }
            continue;
        }
        pending = true;
        if (unit == u'\\') {
            std::size_t count = 0;
            while (i < n && command_line[i] == u'\\') {
                ++count;
                ++i;
            }
            // Three backslashes and a quote give one backslash and a literal quote, which is
            // consumed here. With two, one backslash is written and the quote is left for the next
            // pass, which handles it as grouping.
            if (i < n && command_line[i] == u'"') {
                current.append(count / 2, u'\\');
                if (count % 2 == 1) {
                    current += u'"';
                    ++i;
                }
            } else {
                current.append(count, u'\\');
            }
            continue;
        }
        if (unit == u'"') {
            // `"a""b"` becomes a"b, and the text stays quoted after the pair.
            if (quoted && i + 1 < n && command_line[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += unit;
        ++i;
    }
    // Covers a last argument with no blank after it, also when its quote was not closed.
    if (pending) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

bool background_switch_given(const std::vector<std::u16string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), BACKGROUND_SWITCH) != arguments.end();
}

bool simulate_first_run_switch_given(const std::vector<std::u16string>& arguments) {
    // The size test keeps `begin() + 1` within range for an empty list.
    return arguments.size() > 1 && std::find(arguments.begin() + 1, arguments.end(),
                                             SIMULATE_FIRST_RUN_SWITCH) != arguments.end();
}
