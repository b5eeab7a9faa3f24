// A steady frame of a run (nothing spawned, no hook thrown, no tap, nobody dead) allocates
// nothing: every global operator new of this executable is counted while a frame runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "game/core/keys.h"
#include "game/player/autoplayer.h"
#include "game/player/throw_hook.h"
#include "scenes/scene_fixture.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t n, std::size_t align = 0) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (n == 0) n = 1;
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align) : std::malloc(n);
    if (!p) throw std::bad_alloc();
    return p;
}

// Out of line: inlined into a delete, free() on a pointer from new reads as a mismatch to GCC.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

namespace {

// Frames in which nothing was made or removed, and the allocations of the worst of them.
struct Stretch {
    int steady = 0;
    long worst = 0;
    int worstFrame = -1;
};

// The game launched on an empty save, played by the autoplayer for a while, then left to swing
// on its last rope untouched for up to `frames` frames (until the player dies).
Stretch SwingUntouched(uint64_t seed, int frames) {
    eng::Store store;
    store.SetString(game::keys::Tutorial, "OK");  // straight to the menu's endless run
    scenetest::HeadlessGame app(store);
    app.physics.SetScreenToWorld([](eng::Vec2 s) -> std::optional<eng::Vec2> {
        const eng::Camera* cam = eng::Camera::main();
        if (!cam) return std::nullopt;
        return cam->ScreenToWorldPoint({s.x, s.y, 0.f}).xy();
    });
    eng::Random::Seed(seed);
    game::Autoplayer bot;
    EXPECT_TRUE(app.rt.LoadSceneNow(game::kGameSceneName));
    app.Step(3);
    app.Click("ButtonClickPlay");
    app.Click("ButtonClickEndlessMode");
    app.rt.AddSubsystem(&bot);
    app.Step(600);
    app.rt.RemoveSubsystem(&bot);
    app.Step(60);  // the last hook thrown lands or falls
    EXPECT_FALSE(app.gm().isMainMenu) << "the run has not started";
    Stretch s;
    for (int frame = 0; frame < frames; ++frame) {
        const uint64_t made = app.rt.creations();
        const size_t live = app.rt.objectCount();
        g_allocations = 0;
        g_counting = true;
        app.Step();
        g_counting = false;
        if (app.rt.creations() != made || app.rt.objectCount() != live) continue;
        const game::ThrowHook* player = game::ThrowHook::Instance;
        if (!player || player->isDeath) break;  // a death is no steady frame, nor what follows
        ++s.steady;
        if (g_allocations > s.worst) {
            s.worst = g_allocations;
            s.worstFrame = frame;
        }
    }
    return s;
}

TEST(SteadyFrame, AllocatesNothingWhileThePlayerSwings) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Stretch s = SwingUntouched(seed, 600);
        EXPECT_GE(s.steady, 200) << "too few steady frames to tell";
        EXPECT_EQ(s.worst, 0) << "allocations in frame " << s.worstFrame << " of the stretch";
        std::printf("seed %llu: %d steady frames of 600, at most %ld allocations in one\n",
                    static_cast<unsigned long long>(seed), s.steady, s.worst);
    }
}

}  // namespace
