#pragma once

#include <string>
#include <string_view>
#include <vector>

// A process command line split into arguments by the rules of the Windows C runtime:
//  - the program path ends at the first blank outside quotes; quotes in it only group;
//  - blanks (space, tab) outside quotes separate the other arguments;
//  - 2n backslashes before a quote give n backslashes and the quote groups, 2n+1 give n and a
//    literal quote; backslashes elsewhere are literal;
//  - inside quotes, two quotes give one literal quote.
std::vector<std::u16string> split_command_line(std::u16string_view command_line);

// "--background": any argument, the program path included.
bool background_switch_given(const std::vector<std::u16string>& arguments);

// "--simulate-first-run": any argument after the program path.
bool simulate_first_run_switch_given(const std::vector<std::u16string>& arguments);
