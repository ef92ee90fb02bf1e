/*
 * Scales performance counter ticks to milliseconds; only the difference between two readings
 * carries meaning.
 */
#include "support/bench_timing.hpp"

#include <windows.h>

double now_ms() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}
