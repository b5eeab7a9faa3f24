// The autoplayer's own cost: once its buffers have grown, a decision that taps nothing allocates
// nothing, whether segments come and go or a run ends and the next one starts. (A tap goes into
// the input queue, which is the input system's business.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/random.h"
#include "engine/input/input.h"
#include "game/flow/game_manager.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/player/autoplayer.h"
#include "scenes/scene_fixture.h"

namespace {
// Heap allocations made while `g_counting` is set (this executable's operator new counts them).
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Out of line: inlined into a delete, free() on a pointer from new reads as a mismatch to GCC.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }

namespace {

// The autoplayer with its input phase counted. Added after the input system, so what it queues
// in one frame reaches the input system in the next: a press or a lift seen then marks the frame
// before as one that tapped.
struct CountedBot : eng::Subsystem {
    explicit CountedBot(const eng::InputSystem& in) : input(in) {}
    void OnInputPhase(eng::Runtime& rt) override {
        using B = eng::PointerButton;
        const bool tapped = input.GetButtonDown(B::Primary) || input.GetButtonUp(B::Primary) ||
                            input.GetButtonDown(B::Secondary) || input.GetButtonUp(B::Secondary);
        if (!tapped && measuring) steadyFrames += 1, steadyAllocations += lastFrame;
        g_allocations = 0;
        g_counting = true;
        bot.OnInputPhase(rt);
        g_counting = false;
        lastFrame = g_allocations.load();
    }
    const eng::InputSystem& input;
    game::Autoplayer bot;
    bool measuring = false;
    long lastFrame = 0;
    long steadyFrames = 0, steadyAllocations = 0;
};

class AutoplayerCost : public scenetest::SceneTest {};

TEST_F(AutoplayerCost, FramesWithoutATapAllocateNothingOnceItsBuffersHaveGrown) {
    eng::Random::Seed(4);
    game::prefs::SetString(game::keys::Tutorial, "OK");
    Load(game::kGameSceneName);
    CountedBot counted(input);
    rt.AddSubsystem(&counted);
    Step(60 * 20);  // the menu, then the first run, its buffers grown
    ASSERT_EQ(gm().statusGame, game::GameManager::StatusGame::InGame);
    counted.measuring = true;
    // Segments cloned and cleaned up all the while; a death, its result panel and the replay.
    const eng::Ref<game::GameManager> first(&gm());
    for (int i = 0; i < 60 * 600 && first; ++i) Step();
    ASSERT_FALSE(first) << "the first run never ended";
    Step(60 * 20);
    ASSERT_EQ(gm().statusGame, game::GameManager::StatusGame::InGame);
    EXPECT_GT(counted.steadyFrames, 60 * 10);
    EXPECT_EQ(counted.steadyAllocations, 0);
    rt.RemoveSubsystem(&counted);
}

}  // namespace
