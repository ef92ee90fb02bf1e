/*
 * Builds a command line by quoting arguments where needed and joining them with spaces.
 */
#include "shell/command_line_quote.hpp"

namespace {

void append_quoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote become three
        // backslashes and the quote (1 * 2 + 1).
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Doubled so that the closing quote is not escaped.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

std::wstring join_command_line(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty())
            line += L' ';
        append_quoted(line, argument);
    }
    return line;
}
