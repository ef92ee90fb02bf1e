#include <cstdio>
#include <exception>

#include <windows.h>

#include "app/run_app.hpp"

namespace {

// Runs `run_app` on the first thread: 0 when it returns, 101 when a failure ends it.
int process_entry() {
    try {
        run_app();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Tessarin failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Tessarin failed\n");
    }
    return 101;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return process_entry();
}
