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

// Medians in milliseconds of `rounds` runs each of `work` and of `baseline`, timed in alternating
// rounds (the one, then the other) so that a change in the machine's load falls on both.
struct PairedMedians {
    double work = 0;
    double baseline = 0;
};
template <class Work, class Baseline>
PairedMedians alternating_medians_ms(int rounds, Work work, Baseline baseline) {
    std::vector<double> work_times;
    std::vector<double> baseline_times;
    for (int i = 0; i < rounds; ++i) {
        double start = now_ms();
        work();
        work_times.push_back(now_ms() - start);
        start = now_ms();
        baseline();
        baseline_times.push_back(now_ms() - start);
    }
    std::sort(work_times.begin(), work_times.end());
    std::sort(baseline_times.begin(), baseline_times.end());
    return {work_times[work_times.size() / 2], baseline_times[baseline_times.size() / 2]};
}
