// Cost of the store's operations as the game uses them: reads of a present key several times a
// frame, and a frame that writes one key and commits it (one WAL transaction, synced).
#include "engine/store/store.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A temporary data folder holding the keys a save has after some play: ~100 keys.
class BenchStore {
public:
    BenchStore() {
        std::string tmpl = (fs::temp_directory_path() / "store_bench.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::perror("mkdtemp");
        dir_ = tmpl;
        store_.emplace(dir_);
        eng::Store& s = *store_;
        s.SetInt("TotalDiamonds", 1234);
        s.SetInt("BestDistance", 321);
        s.SetInt("BestDiamonds", 45);
        s.SetInt("Endless", 0);
        s.SetInt("LevelReplay", 7);
        for (int n = 0; n <= 40; ++n) {
            s.SetInt("Level" + std::to_string(n), 1);
            s.SetInt("Star" + std::to_string(n), n % 4);
        }
        s.SetString("Replay", "");
        s.SetString("NextGame", "");
        s.SetString("Tutorial", "OK");
        s.SetString("CurrentColor", "FFFFFF");
        s.SetInt("IDClick", 1);
        s.SetString("FirstIDClick", "OK");
        for (int c = 0; c < 12; ++c) {
            char code[8];
            std::snprintf(code, sizeof code, "%06X", c * 0x151515);
            s.SetString(code, code);
        }
        s.Commit();
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    eng::Store& get() { return *store_; }

private:
    fs::path dir_;
    std::optional<eng::Store> store_;
};

void BM_GetIntPresent(benchmark::State& state) {
    BenchStore b;
    const eng::Store& s = b.get();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetInt("TotalDiamonds"));
}
BENCHMARK(BM_GetIntPresent);

void BM_GetStringPresent(benchmark::State& state) {
    BenchStore b;
    const eng::Store& s = b.get();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetString("CurrentColor"));
}
BENCHMARK(BM_GetStringPresent);

void BM_SetIntCommit(benchmark::State& state) {
    BenchStore b;
    eng::Store& s = b.get();
    int value = 0;
    for (auto _ : state) {
        s.SetInt("TotalDiamonds", ++value);  // a new value each time, so every Commit writes
        s.Commit();
    }
    if (!s.persistent()) state.SkipWithError("the store fell back to memory");
}
BENCHMARK(BM_SetIntCommit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
