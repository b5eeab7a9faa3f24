// One software-rendered 1080x1920 frame of a game-like world (bench_scene.h), drawn offscreen as
// headless screenshots are. Aim: <= 4 ms on one core.
//
//   taskset -c 2 render_bench
#include <benchmark/benchmark.h>

#include "bench/render/bench_scene.h"
#include "engine/core/log.h"
#include "engine/render/render_system.h"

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

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutBackgroundOrRotation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRopeAndParticlesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
