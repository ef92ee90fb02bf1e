#pragma once

#include <algorithm>
#include <vector>

// Milliseconds on the performance counter, for timing the Windows benchmarks.
double now_ms();

// The median of `rounds` timed runs of `work`, in milliseconds.
template <class Work>
double median_ms(int rounds, Work work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = now_ms();
        work();
        times.push_back(now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
