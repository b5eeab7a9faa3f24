// UI costs per frame: writing a text that has not changed (the game rewrites its texts every
// frame), and drawing 30 texts on a 1080×1920 software renderer.
//   ui_bench --benchmark_filter=SetText
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

namespace {

constexpr int kW = 1080, kH = 1920;

// A canvas of 30 texts in a 3×10 grid, drawn by a UISystem into an offscreen surface.
struct Scene {
    Scene() {
        eng::Log::SetEcho(false);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ui = std::make_unique<eng::UISystem>();
        ui->SetPictureSize(kW, kH);
        rt = std::make_unique<eng::Runtime>();
        rt->AddSubsystem(ui.get());
        auto& canvas = rt->CreateObject("canvas");
        canvas.AddComponent<eng::Canvas>();
        for (int i = 0; i < 30; ++i) {
            auto& o = rt->CreateObject(std::string("t") + std::to_string(i), &canvas);
            auto& r = o.AddComponent<eng::RectTransform>();
            r.anchorMin = r.anchorMax = {0, 0};
            r.pivot = {0, 0};
            r.sizeDelta = {340, 180};
            r.anchoredPosition = {20.f + 350.f * (i % 3), 20.f + 190.f * (i / 3)};
            auto& t = o.AddComponent<eng::Text>();
            t.fontSize = 60;
            t.text = i % 2 ? std::to_string(1000 + i) + "M" : std::string("Best ") + std::to_string(i);
            texts.push_back(&t);
        }
        target.renderer = renderer;
        target.screenW = kW;
        target.screenH = kH;
    }
    ~Scene() {
        rt.reset();
        ui.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<eng::UISystem> ui;
    std::unique_ptr<eng::Runtime> rt;
    std::vector<eng::Text*> texts;
    eng::UISystem::DrawTarget target;
};

void BM_SetTextUnchanged(benchmark::State& state) {
    eng::Runtime rt;
    auto& text = rt.CreateObject("t").AddComponent<eng::Text>();
    text.SetText("12345M");
    const std::string same = "12345M";
    for (auto _ : state) {
        text.SetText(same);
        benchmark::DoNotOptimize(text.text.data());
    }
}
BENCHMARK(BM_SetTextUnchanged);

// 30 texts whose content does not change: layout, cache checks and copies.
void BM_Draw30Texts(benchmark::State& state) {
    Scene s;
    s.ui->Draw(s.target);  // rasterize once
    const uint64_t made = s.ui->rasterizations();
    for (auto _ : state) s.ui->Draw(s.target);
    if (s.ui->rasterizations() != made) state.SkipWithError("texts were rasterized again");
}
BENCHMARK(BM_Draw30Texts)->Unit(benchmark::kMicrosecond);

// The same with one text changing every frame (a distance counter).
void BM_Draw30TextsOneChanging(benchmark::State& state) {
    Scene s;
    s.ui->Draw(s.target);
    int n = 0;
    for (auto _ : state) {
        s.texts[0]->SetText(std::to_string(++n) + "M");
        s.ui->Draw(s.target);
    }
}
BENCHMARK(BM_Draw30TextsOneChanging)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
