// SDL events into InputSystem: one press per tap, whatever SDL synthesizes; letterboxed points.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/render/render_system.h"

namespace eng {
namespace {

// These tests build SDL events by hand, feed them to SdlInput and read the result from InputSystem
// or from the action Feed returns. Feed runs outside the frame: button, back and pause results are
// checked only after a runtime frame has run, while requests such as quitting and the minimized
// flag are checked straight after Feed. Finger events carry fractions of the window from 0 to 1,
// mouse events whole window pixels, so both kinds must end at the same screen point.
SDL_Event Finger(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Mouse(Uint32 type, Uint32 which, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// Keeps the pause calls in the order they arrive, so a repeated pause or resume shows as an extra
// entry.
class PauseCounter : public ComponentOf<PauseCounter> {
public:
    static constexpr const char* kTypeName = "PauseCounter";
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    std::vector<bool> calls;
};

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here also keeps the test body from running. At 720x1280 the finger point
        // (0.5, 0.25) becomes screen (360, 320).
        ASSERT_TRUE(render.Open({{}, 720, 1280, true}, error)) << error;
        rt.AddSubsystem(&input);
    }
    // One frame's input phase; returns the presses and releases it saw.
    std::pair<bool, bool> Step() {
        rt.Frame(1.0 / 60);
        // The pair is {down, up} for the primary button. Both describe one frame only, so a second
        // Step without new events gives {false, false}.
        return {input.GetButtonDown(PointerButton::Primary), input.GetButtonUp(PointerButton::Primary)};
    }

    RenderSystem render;  // subsystems outlive the runtime
    InputSystem input;
    Runtime rt;
    // Declared last because it is built from input and render, which must exist first.
    SdlInput sdl{input, render};
};

TEST_F(SdlInputTest, ATapCountsOnceWhateverSdlSynthesizes) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> down, up;
    };
    // SDL_TOUCH_MOUSEID marks a mouse event SDL made from a touch, SDL_MOUSE_TOUCHID a touch made
    // from the mouse. The copies come after the real press but before the real release, so the
    // order differs between down and up.
    const Case cases[] = {
        {"touch with its mouse copies",
         {Finger(SDL_FINGERDOWN, 1, 9, 0.5f, 0.25f), Mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 360, 320)},
         {Mouse(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 360, 320), Finger(SDL_FINGERUP, 1, 9, 0.5f, 0.25f)}},
        {"mouse with its touch copies",
         {Mouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 360, 320), Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.25f)},
         {Finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.25f), Mouse(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 360, 320)}},
        {"a second finger is not a second press",
         {Finger(SDL_FINGERDOWN, 1, 9, 0.5f, 0.25f), Finger(SDL_FINGERDOWN, 1, 10, 0.1f, 0.1f),
          Finger(SDL_FINGERUP, 1, 10, 0.1f, 0.1f)},
         {Finger(SDL_FINGERUP, 1, 9, 0.5f, 0.25f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const SDL_Event& e : c.down) sdl.Feed(e);
        EXPECT_EQ(Step(), std::make_pair(true, false));
        // In the last case the second finger touched at x = 0.1 x 720 = 72; the pointer must still
        // be at the first finger's 360.
        EXPECT_NEAR(input.pointer().x, 360.f, 0.5f);
        EXPECT_NEAR(input.pointer().y, 320.f, 0.5f);
        for (const SDL_Event& e : c.up) sdl.Feed(e);
        EXPECT_EQ(Step(), std::make_pair(false, true));
        // A copy counted late would show up here as one more press or release.
        EXPECT_EQ(Step(), std::make_pair(false, false));
    }
}

TEST_F(SdlInputTest, PointsGoThroughTheLetterboxAndBarsAreNotPressed) {
    // The 720x1280 picture in a 960x1280 window (3:4): 120-pixel bars left and right.
    render.SetLayoutForTests(ViewLayout::Fit(960, 1280, 960, 1280, 720, 1280));
    // 0.05 x 960 = window x 48, inside the 120-pixel bar.
    sdl.Feed(Finger(SDL_FINGERDOWN, 1, 1, 0.05f, 0.5f));  // on the left bar
    EXPECT_EQ(Step(), std::make_pair(false, false));
    // A touch that began on a bar gives no release either.
    sdl.Feed(Finger(SDL_FINGERUP, 1, 1, 0.05f, 0.5f));
    EXPECT_EQ(Step(), std::make_pair(false, false));
    sdl.Feed(Finger(SDL_FINGERDOWN, 1, 2, 0.75f, 0.5f));  // window x 720 = screen x 600
    EXPECT_EQ(Step(), std::make_pair(true, false));
    EXPECT_NEAR(input.pointer().x, 600.f, 0.5f);
    EXPECT_NEAR(input.pointer().y, 640.f, 0.5f);
    sdl.Feed(Finger(SDL_FINGERUP, 1, 2, 0.75f, 0.5f));
    // Mouse points lose the bar too: 130 - 120 = 10.
    sdl.Feed(Mouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_RIGHT, 130, 10));  // screen (10, 10)
    rt.Frame(1.0 / 60);
    EXPECT_TRUE(input.GetButtonDown(PointerButton::Secondary));
    EXPECT_FALSE(input.GetButtonDown(PointerButton::Primary));
    EXPECT_NEAR(input.pointer().x, 10.f, 0.5f);
}

TEST_F(SdlInputTest, KeysFocusAndWindowRequests) {
    PauseCounter& pc = rt.CreateObject("pc").AddComponent<PauseCounter>();
    EXPECT_EQ(sdl.Feed(Key(SDLK_ESCAPE)), SdlInput::Action::None);
    rt.Frame(1.0 / 60);
    // Escape and the Android back key both count as back, and the press lasts one frame: the frame
    // without a key clears it.
    EXPECT_TRUE(input.backPressed());
    sdl.Feed(Key(SDLK_AC_BACK));
    rt.Frame(1.0 / 60);
    EXPECT_TRUE(input.backPressed());
    rt.Frame(1.0 / 60);
    EXPECT_FALSE(input.backPressed());

    EXPECT_EQ(sdl.Feed(Key(SDLK_F11)), SdlInput::Action::ToggleFullscreen);
    EXPECT_EQ(sdl.Feed(Key(SDLK_RETURN, KMOD_LALT)), SdlInput::Action::ToggleFullscreen);
    // Return asks for fullscreen only together with Alt.
    EXPECT_EQ(sdl.Feed(Key(SDLK_RETURN)), SdlInput::Action::None);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(sdl.Feed(quit), SdlInput::Action::Quit);

    // Minimizing pauses once (focus goes first), restoring resumes once.
    sdl.Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    // Both events reach the same frame, yet they must add up to a single pause; the two events on
    // the way back likewise make one resume.
    sdl.Feed(Window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(sdl.minimized());
    rt.Frame(1.0 / 60);
    sdl.Feed(Window(SDL_WINDOWEVENT_RESTORED));
    sdl.Feed(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(sdl.minimized());
    rt.Frame(1.0 / 60);
    EXPECT_EQ(pc.calls, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace eng
