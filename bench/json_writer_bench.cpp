// The host's JSON answers and argument reading, at sizes larger than the page ever sends.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/command_args.hpp"
#include "core/json_writer.hpp"

namespace {

// An open-window map of `paths` targets with five windows each.
nlohmann::json open_window_map(int paths) {
    // Starting from an explicit object makes zero paths give `{}`; a default-constructed json
    // value would be null.
    nlohmann::json map = nlohmann::json::object();
    for (int p = 0; p < paths; ++p) {
        nlohmann::json windows = nlohmann::json::array();
        for (int w = 0; w < 5; ++w) {
            // Each inner pair starts with a string, so the library reads the list as one object
            // with four keys, not as an array. The title mixes multi-byte UTF-8 with a quote, a
            // tab and a backslash, so the writer meets both text it can copy and characters that
            // JSON requires to be escaped.
            windows.push_back({{"background", false},
                               {"id", std::to_string(4000 + p) + "-" + std::to_string(65536 + w)},
                               {"minimized", w % 2 == 0},
                               {"title", "Документ " + std::to_string(w) + " — \"draft\"\tC:\\x"}});
        }
        map["C:\\Program Files\\App " + std::to_string(p) + "\\app.exe"] = std::move(windows);
    }
    return map;
}

void BM_WriteOpenWindowMap(benchmark::State& state) {
    // The map is built before the timed loop, so its construction does not count.
    const nlohmann::json map = open_window_map(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = write_json(map);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The map never changes, so the last text's size stands for each iteration: 1,000 bytes over
    // 50 iterations count as 50,000.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_WriteOpenWindowMap)->Arg(10)->Arg(200);

void BM_WriteEscapedString(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 4096; ++i) {
        // Indexes 0, 17, 34 and so on up to 4080 give 241 three-byte pieces of characters that
        // need escaping; the other 3,855 pieces are ten bytes each in UTF-8.
        text += i % 17 == 0 ? "\"\\\n" : "abcдеж/";
    }
    for (auto _ : state) {
        std::string out;
        write_json_string(out, text);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput here counts input bytes, whereas the map benchmark counts output bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_WriteEscapedString);

void BM_ReadOpenWindowsArgs(benchmark::State& state) {
    nlohmann::json paths = nlohmann::json::array();
    for (int p = 0; p < state.range(0); ++p) {
        paths.push_back("C:\\Users\\me\\Desktop\\Shortcut " + std::to_string(p) + ".lnk");
    }
    const nlohmann::json arguments = {{"paths", paths}};
    for (auto _ : state) {
        auto read = read_open_windows_args(arguments);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadOpenWindowsArgs)->Arg(500);

} // namespace
