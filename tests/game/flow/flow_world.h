// A small game scene for the controller's tests: every panel and text the controller touches,
// nine level buttons under a canvas (so they can be clicked through the UI), a camera, a sound
// manager and a player whose hook thrower only holds the fields the controller reads.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/keys.h"
#include "game/flow/prefs.h"
#include "game/flow/throw_hook_link.h"
#include "game/player/throw_hook.h"
#include "game/scenes/scenes.h"
#include "game/services/sound_manager.h"

namespace flowtest {

using game::GameManager;
using Status = GameManager::StatusGame;

class FlowWorld : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;  // seconds

    // Applied to each new controller before its creation-time set-up (scene configuration).
    std::function<void(GameManager&)> configure;

    void SetUp() override {
        eng::Log::SetEcho(false);
        std::string error;
        audio.Open(false, error);
        ui.SetPictureSize(1080, 1920);
        rt.SetStore(&store);
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&ui);
        rt.AddSubsystem(&audio);
        rt.RegisterScene(game::kGameSceneName, game::kGameScene, [this](eng::Runtime& r) { Build(r, false); });
        rt.RegisterScene(game::kTutorialSceneName, 2, [this](eng::Runtime& r) { Build(r, true); });
    }
    void TearDown() override { game::ThrowHook::Instance = nullptr; }

    void Load(const char* scene = game::kGameSceneName) { ASSERT_TRUE(rt.LoadSceneNow(scene)); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.Frame(kFrame);
    }
    void Back() {
        input.QueueBack();
        Step();
    }
    // A finger's press and release on the button of the object named `name`.
    void Click(const std::string& name) {
        std::string error;
        auto at = ui.ButtonCentre(rt, name, error);
        ASSERT_TRUE(at) << error;
        input.QueueButton(eng::PointerButton::Primary, true, *at);
        Step();
        input.QueueButton(eng::PointerButton::Primary, false, *at);
        Step();
    }

    GameManager& gm() { return *GameManager::Instance; }
    game::ThrowHook& hook() { return *game::ThrowHook::Instance; }
    static bool Shown(const eng::Ref<eng::GameObject>& o) { return o && o->activeSelf(); }
    static eng::GameObject& Child(eng::GameObject& o, int i) { return *o.transform().GetChild(i); }
    eng::GameObject& LevelButton(int i) { return Child(*gm().listButton, i); }
    static std::string SoundManagerClip() { return game::SoundManager::Instance->audioSource->clip.name; }
    float cameraSize() const { return eng::Camera::main()->orthographicSize; }

    // Declared before the runtime so that they outlive its teardown.
    eng::Store store;
    eng::InputSystem input;
    eng::UISystem ui;
    eng::AudioSystem audio;
    eng::Runtime rt;

private:
    static eng::GameObject& Panel(eng::Runtime& r, const char* name, eng::GameObject* parent, bool active = false) {
        eng::GameObject& o = r.CreateObject(name, parent);
        o.SetActive(active);
        return o;
    }
    static eng::Text& TextObject(eng::Runtime& r, const char* name, eng::GameObject* parent = nullptr) {
        return r.CreateObject(name, parent).AddComponent<eng::Text>();
    }

    void Build(eng::Runtime& r, bool tutorial) {
        eng::GameObject& cam = r.CreateObject("MainCamera");
        cam.tag = "MainCamera";
        cam.AddComponent<eng::Camera>().orthographicSize = 3.f;

        eng::GameObject& sound = r.CreateObject("SoundManager");
        sound.AddComponent<eng::AudioSource>();
        auto& sm = sound.AddComponent<game::SoundManager>();
        sm.clickRight.name = "click_right";
        sm.clickWrong.name = "click_wrong";
        eng::GameObject& coin = r.CreateTemplate("soundCoin");
        coin.AddComponent<eng::AudioSource>().playOnAwake = true;
        sm.soundCoin = &coin;

        // The controller reads distance and isDeath and writes isClick; its own steps stay off.
        eng::GameObject& player = r.CreateObject("Player");
        player.tag = "Player";
        auto& th = player.AddComponent<game::ThrowHook>();
        th.SetEnabled(false);
        game::ThrowHook::Instance = &th;

        eng::GameObject& canvas = r.CreateObject("Canvas");
        canvas.AddComponent<eng::Canvas>();
        eng::GameObject& controller = r.CreateObject("GameManager");
        auto& g = controller.AddComponent<GameManager>();
        g.deathObject1 = &r.CreateObject("deathObject1");
        g.deathObject2 = &r.CreateObject("deathObject2");
        g.particle = &r.CreateObject("particle");
        g.particle->transform().SetLocalPosition({1.f, 2.f, 3.f});

        // Record texts at child 1 / child 2 and child 2 / child 2.
        eng::GameObject& records = Panel(r, "canvasPlayer", &canvas, true);
        r.CreateObject("title", &records);
        for (const char* row : {"distanceRow", "diamondRow"}) {
            eng::GameObject& o = r.CreateObject(row, &records);
            r.CreateObject("icon", &o);
            r.CreateObject("label", &o);
            TextObject(r, "best", &o);
        }
        g.canvasPlayer = &records;
        g.canvasMainMenu = &Panel(r, "canvasMainMenu", &canvas, true);
        g.canvasGamePlay = &Panel(r, "canvasGamePlay", &canvas);
        g.canvasSelectionMode = &Panel(r, "canvasSelectionMode", &canvas);
        g.canvasResult = &Panel(r, "canvasResult", &canvas);
        g.canvasShop = &Panel(r, "canvasShop", &canvas);
        g.canvasPauseHome = &Panel(r, "canvasPauseHome", &canvas);
        g.canvasPauseGameplay = &Panel(r, "canvasPauseGameplay", &canvas);
        g.resultLelvel = &Panel(r, "resultLelvel", g.canvasResult.get());
        g.resultEndless = &Panel(r, "resultEndless", g.canvasResult.get());
        g.resultContinues = &Panel(r, "resultContinues", g.canvasResult.get());
        g.textTotalDiamonds = &TextObject(r, "textTotalDiamonds");
        g.textTotalDiamondsMainMenu = &TextObject(r, "textTotalDiamondsMainMenu");
        g.textNameLevel = &TextObject(r, "textNameLevel");
        g.textBestDistance = &TextObject(r, "textBestDistance");
        g.textBestDiamonds = &TextObject(r, "textBestDiamonds");
        g.continueGO = &Panel(r, "continueGO", g.canvasResult.get(), true);
        r.CreateObject("ButtonClickContinue", g.continueGO.get()).AddComponent<eng::Button>();
        g.background = &r.CreateObject("background");
        g.beforeScaleBackground = {1.f, 1.f, 1.f};
        g.afterScaleBackground = {2.f, 3.f, 1.f};
        g.tradeDiamond = &Panel(r, "tradeDiamond", &canvas);
        r.CreateObject("diamond", g.tradeDiamond.get());
        TextObject(r, "amount", g.tradeDiamond.get());
        g.normalStar.asset = "star";
        g.emtpyStar.asset = "star_empty";

        // Level select: nine 200x200 buttons in a 3x3 grid; each has the button (0), the number
        // (1) and the star row (2).
        g.canvasLevelMode = &Panel(r, "canvasLevelMode", &canvas);
        eng::GameObject& list = r.CreateObject("listButton", g.canvasLevelMode.get());
        for (int i = 0; i < GameManager::kButtonsPerPage; ++i) {
            eng::GameObject& b = r.CreateObject("LevelButton" + std::to_string(i + 1), &list);
            auto& rect = b.AddComponent<eng::RectTransform>();
            rect.sizeDelta = {200.f, 200.f};
            rect.anchoredPosition = {300.f * static_cast<float>(i % 3 - 1), -300.f * static_cast<float>(i / 3 - 1)};
            eng::GameObject& click = r.CreateObject("button", &b);
            click.AddComponent<eng::Image>();
            click.AddComponent<eng::Button>();
            TextObject(r, "number", &b);
            eng::GameObject& row = r.CreateObject("stars", &b);
            for (int k = 0; k < 3; ++k)
                r.CreateObject("star", &row).AddComponent<eng::Image>().raycastTarget = false;
        }
        g.listButton = &list;

        g.isTutorial = tutorial;
        if (tutorial) {
            g.tutorialText1 = &TextObject(r, "tutorialText1");
            g.tutorialText2 = &TextObject(r, "tutorialText2");
        }
        if (configure) configure(g);
    }
};

}  // namespace flowtest
