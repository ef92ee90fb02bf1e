/*
 * Times the tap detector on a fixed typing sequence replayed in a circle, one event per iteration.
 * A single detector lives through the run, so its state carries over from one replay to the next.
 */
#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "core/tap_hotkey.hpp"

namespace {

struct KeyEvent {
    std::uint8_t bit;
    bool down;
};

// A typing mix: letters, a Shift chord and a full left-Ctrl double tap.
constexpr std::array<KeyEvent, 12> typing{{
    {0, true},
    {0, false},
    {shift_left_bit, true},
    {0, true},
    {0, false},
    {shift_left_bit, false},
    {control_left_bit, true},
    {control_left_bit, false},
    {control_left_bit, true},
    {control_left_bit, false},
    {0, true},
    {0, false},
}};

void BM_TapDetectorFeed(benchmark::State& state) {
    const TapSpec spec{300, control_left_bit, 0, true};
    TapDetector detector;
    // The clock starts 65,536 below the 32-bit limit; at 20 per event it wraps past zero after
    // 3,277 events.
    std::uint32_t now = 0xFFFF'0000u;
    std::size_t at = 0;
    for (auto _ : state) {
        const KeyEvent& event = typing[at];
        benchmark::DoNotOptimize(detector.feed(spec, event.bit, event.down, now));
        at = at + 1 == typing.size() ? 0 : at + 1;
        now += 20;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapDetectorFeed);

} // namespace
