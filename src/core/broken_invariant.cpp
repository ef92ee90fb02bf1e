/*
 * Ends the process after one diagnostic line, or puts the exception being handled into words.
 */
#include "core/broken_invariant.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

void broken_invariant(std::string_view what, const char* file, unsigned line) {
    // `what` need not end in a null, hence the explicit length.
    std::fprintf(stderr, "broken invariant: %.*s (%s:%u)\n", static_cast<int>(what.size()),
                 what.data(), file, line);
    std::fflush(stderr);
    std::_Exit(BROKEN_INVARIANT_EXIT_CODE);
}

std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}
