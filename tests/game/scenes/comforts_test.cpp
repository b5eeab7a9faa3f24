// The controls the game adds around the menus, on the real game scene: the run's pause button
// and the remembered sound toggle.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"
#include "scene_fixture.h"

namespace {

using game::GameManager;

// One launch of the game on a given save.
struct App : scenetest::HeadlessGame {
    explicit App(eng::Store& store) : HeadlessGame(store) {}
    // The static pointer refers to a hook in this launch's runtime. Tests start one App after
    // another in the same process, so it is cleared before the next launch can see it.
    ~App() { game::ThrowHook::Instance = nullptr; }

    // Menu, mode selection, endless run, past the zoom-out.
    void StartEndlessRun() {
        // The steps after loading let the scene start, so that its menu buttons are there to be
        // clicked.
        ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
        Step(2);
        Click("ButtonClickPlay");
        Click("ButtonClickEndlessMode");
        Step(130);
    }
    // Valid only once a game scene with its hook has been loaded, as the pointer is used without a
    // check.
    game::ThrowHook& hook() { return *game::ThrowHook::Instance; }
    eng::GameObject& Named(const std::string& name) {
        eng::GameObject* found = nullptr;
        // Also finds inactive objects, which the tests of the hidden button need. If several
        // objects share the name, the last one visited is returned.
        rt.ForEachObject([&](eng::GameObject& o) {
            if (o.name == name) found = &o;
        });
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    std::string SpeakerOf(const std::string& button) {
        return Named(button).transform().GetChild(0)->GetComponent<eng::Image>()->sprite.asset;
    }

};

class Comforts : public ::testing::Test {
protected:
    // Written before a launch reads the save, so the menu clicks lead straight into an endless
    // run.
    void SetUp() override { store.SetString(game::keys::Tutorial, "OK"); }
    // Outlives each App built on it, which lets a test start the game again on the same save.
    eng::Store store;
};

// --- the run's pause button -------------------------------------------------------------------

TEST_F(Comforts, PauseButtonPausesAndResumesExactlyAsTheBackKeyAndThrowsNothing) {
    struct Paused {
        float timeScale;
        bool panel, isClick;
        int hooks;
    };
    // Runs a whole launch for either way of pausing, with the pause itself as the only difference,
    // so the two results can be compared field by field.
    auto pause = [&](bool withButton) {
        App app(store);
        app.StartEndlessRun();
        EXPECT_TRUE(app.Named("ButtonPauseRun").activeInHierarchy()) << "shown while the run is going";
        // The run may already have hooks out, so throws are judged by the change in the count.
        const int before = app.hook().count;
        if (withButton) {
            app.Click("ButtonPauseRun");
        } else {
            app.input.QueueBack();
            app.Step(2);
        }
        // Taken before the taps below, so it holds the state the pause alone produced.
        const Paused p{app.rt.time().timeScale, app.gm().canvasPauseGameplay->activeSelf(), app.hook().isClick,
                       app.hook().count - before};
        // Taps on the paused run throw nothing, then RESUME lets them throw again.
        app.input.QueueButton(eng::PointerButton::Primary, true, {360.f, 700.f});
        app.Step();
        EXPECT_EQ(app.hook().count, before) << (withButton ? "button" : "back key");
        app.input.QueueButton(eng::PointerButton::Primary, false, {360.f, 700.f});
        app.Step();
        // Resuming restores both the time scale and isClick; with only the first, the game would
        // run but ignore presses.
        app.Click("ButtonClickReturn");
        EXPECT_EQ(app.rt.time().timeScale, 1.f);
        EXPECT_TRUE(app.hook().isClick);
        return p;
    };
    const Paused byKey = pause(false);
    const Paused byButton = pause(true);
    // The back key is held to fixed values first. Otherwise two equally wrong results would still
    // match each other.
    EXPECT_EQ(byKey.timeScale, 0.f);
    EXPECT_TRUE(byKey.panel);
    EXPECT_FALSE(byKey.isClick);
    EXPECT_EQ(byKey.hooks, 0);
    EXPECT_EQ(byButton.timeScale, byKey.timeScale);
    EXPECT_EQ(byButton.panel, byKey.panel);
    EXPECT_EQ(byButton.isClick, byKey.isClick) << "the button's own release must not re-arm throws";
    EXPECT_EQ(byButton.hooks, 0) << "the press on the button threw a hook";
}

TEST_F(Comforts, PauseButtonIsHiddenWhenNoRunIsGoing) {
    App app(store);
    ASSERT_TRUE(app.rt.LoadSceneNow(game::kGameSceneName));
    app.Step(2);
    EXPECT_FALSE(app.Named("ButtonPauseRun").activeInHierarchy()) << "main menu";
    app.Click("ButtonClickPlay");
    app.Click("ButtonClickEndlessMode");
    // One step only, well before the zoom-out is over: the button belongs to the run from its
    // first moments.
    app.Step();
    EXPECT_TRUE(app.Named("ButtonPauseRun").activeInHierarchy()) << "from the start of the run";
    // Setting the flag directly is enough, since the button's visibility follows it within a step.
    app.hook().isDeath = true;  // the run has ended
    app.Step();
    EXPECT_FALSE(app.Named("ButtonPauseRun").activeInHierarchy()) << "after a death";
    // A hidden button must not take the click, so the time scale stays at 1.
    app.Click("ButtonPauseRun");  // hidden: nothing to press
    EXPECT_EQ(app.rt.time().timeScale, 1.f);
}

// --- sound on/off -----------------------------------------------------------------------------

TEST_F(Comforts, SoundSettingIsOnByDefaultSilencesEverythingAndSurvivesARestart) {
    {
        // The block ends this launch before the next begins. What carries the setting across is
        // the store alone.
        App app(store);
        ASSERT_TRUE(app.rt.LoadSceneNow("Boot"));
        app.Step(3);
        EXPECT_FALSE(app.audio.muted());
        EXPECT_EQ(app.SpeakerOf("ButtonSoundMainMenu"), "icon_sound_on");
        app.Click("ButtonSoundMainMenu");
        EXPECT_TRUE(app.audio.muted());
        EXPECT_EQ(store.GetInt(game::keys::Sound), 0);
        EXPECT_EQ(app.SpeakerOf("ButtonSoundMainMenu"), "icon_sound_off");
        // Leaving the scene rebuilds its buttons, so their icons have to be set from the stored
        // value again.
        app.rt.LoadScene(game::kGameSceneName);  // home: a new scene, the same setting
        app.Step(2);
        EXPECT_TRUE(app.audio.muted());
        app.input.QueueBack();  // the menu's pause panel
        app.Step(2);
        // A different button in a different panel, which must show the setting changed through the
        // main menu's button.
        EXPECT_EQ(app.SpeakerOf("ButtonSoundPauseHome"), "icon_sound_off");
    }
    {
        App again(store);  // the next launch on the same save
        ASSERT_TRUE(again.rt.LoadSceneNow("Boot"));
        // Checked before any step, because the setting has to apply while booting and not when a
        // sound button first appears.
        EXPECT_TRUE(again.audio.muted()) << "muted before the first frame plays anything";
        again.Step(3);
        again.Click("ButtonClickPlay");
        again.Click("ButtonClickEndlessMode");
        again.Step(5);
        again.Click("ButtonPauseRun");
        EXPECT_EQ(again.SpeakerOf("ButtonSound"), "icon_sound_off");
        again.Click("ButtonSound");
        EXPECT_FALSE(again.audio.muted());
        EXPECT_EQ(store.GetInt(game::keys::Sound), 1);
        EXPECT_EQ(again.SpeakerOf("ButtonSound"), "icon_sound_on");
    }
}

TEST_F(Comforts, AStoredSoundValueOfTheWrongFormCountsAsOn) {
    // Text where a number is expected must not be read as 0, which would mean muted. It falls back
    // to the default, which is on.
    store.SetString(game::keys::Sound, "off");
    App app(store);
    ASSERT_TRUE(app.rt.LoadSceneNow("Boot"));
    app.Step();
    EXPECT_FALSE(app.audio.muted());
}

}  // namespace
