// One software-rendered 1080x1920 frame of a game-like world (bench_scene.h), drawn offscreen as
// headless screenshots are. Aim: <= 4 ms on one core.
//
// And the floor under a software window's frame: a 720x1280 picture's background copied from its
// 512-pixel tiles (CopyPixels, the window's own row copy), back to back and as a window does it,
// once every 60 Hz period with the process asleep in between.
//
//   taskset -c 2 render_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "bench/render/bench_scene.h"
#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "engine/render/software_blit.h"

namespace {

void DrawFrames(benchmark::State& state, int sprites, bool background, bool spin = true) {
    eng::Log::SetEcho(false);
    eng::RenderSystem render;
    eng::Runtime rt;
    rt.AddSubsystem(&render);
    std::string error;
    if (!render.Open({HOOKRUN_ASSET_DIR, 1080, 1920, true}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::RenderBenchWorld world = bench::BuildRenderBenchWorld(rt, sprites, background);
    if (!render.DrawOffscreen(error)) {  // rasterizes every picture once, outside the timing
        state.SkipWithError(error.c_str());
        return;
    }
    float angle = 0.f;
    if (!spin) {
        for (eng::GameObject* o : world.spinning) o->transform().SetRotation(0.f);
        world.spinning.clear();
    }
    for (auto _ : state) {
        angle += 3.f;
        for (eng::GameObject* o : world.spinning) o->transform().SetRotation(angle);
        render.DrawOffscreen(error);
        benchmark::DoNotOptimize(render.offscreenSurface()->pixels);
    }
    state.counters["particles"] = world.particles->particleCount();
    state.counters["rasterized"] = static_cast<double>(render.rasterizations());
}

// The whole world; then the same without parts, to show what each costs.
void BM_Frame(benchmark::State& state) { DrawFrames(state, 300, true); }
void BM_FrameWithoutBackground(benchmark::State& state) { DrawFrames(state, 300, false); }
void BM_FrameWithoutBackgroundOrRotation(benchmark::State& state) { DrawFrames(state, 300, false, false); }
void BM_FrameRopeAndParticlesOnly(benchmark::State& state) { DrawFrames(state, 0, false); }

// `asleep`: the rest of a 60 Hz period slept out after each copy, as a window's frame loop does;
// only the copy is timed.
void CopyBackground(benchmark::State& state, bool asleep) {
    constexpr int kW = 720, kH = 1280, kTile = eng::RenderSystem::kTileSide, kCols = 3, kRows = 4;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    if (!target) {
        state.SkipWithError("cannot make the picture");
        return;
    }
    std::vector<std::vector<Uint32>> tiles(kCols * kRows, std::vector<Uint32>(kTile * kTile, 0xFF203040u));
    const SDL_Rect clip{0, 0, kW, kH};
    int frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The picture moves by a few pixels a frame, as the menu's background does.
        const int ox = 100 + frame % 7, oy = 200 + frame % 5;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const eng::PixelsView tile{tiles[row * kCols + col].data(), kTile, kTile, kTile};
                eng::CopyPixels(tile, {0, 0, kTile, kTile}, target, clip, col * kTile - ox, row * kTile - oy);
            }
        benchmark::DoNotOptimize(target->pixels);
        const auto took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (asleep) std::this_thread::sleep_for(std::chrono::microseconds(16667) - took);
        ++frame;
    }
    SDL_FreeSurface(target);
}
void BM_CopyBackgroundBackToBack(benchmark::State& state) { CopyBackground(state, false); }
void BM_CopyBackgroundOncePerPeriod(benchmark::State& state) { CopyBackground(state, true); }

}  // namespace

BENCHMARK(BM_CopyBackgroundBackToBack)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBackgroundOncePerPeriod)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutBackgroundOrRotation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRopeAndParticlesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
