// hookrun: command line, platform choice, the loop.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/install_paths.h"
#include "app/options.h"
#include "app/recorder.h"
#include "app/runner.h"
#include "app/save_notice.h"
#include "app/script.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/player/autoplayer.h"
#include "game/scenes/scenes.h"
#include "game/scenes/service_parts.h"
#include "game/scenes/ui_kit.h"
#include "game/services/services_account.h"

#include <SDL.h>

#include "app/window.h"
#ifdef __EMSCRIPTEN__
#include "app/web.h"
#endif
#include "app/window_state.h"
#include "engine/audio/audio_system.h"
#include "engine/input/sdl_haptics.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/services/local_game_services.h"
#include "engine/services/local_rewarded_video.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

// The data folder (share/hookrun) relative to the executable's folder, as installed.
#ifndef HOOKRUN_DATA_FROM_BIN
#define HOOKRUN_DATA_FROM_BIN "../share/hookrun"
#endif

namespace {

// The save folder of a windowed run without --data-dir: the platform's per-user folder.
std::string DefaultDataDir() {
    char* path = SDL_GetPrefPath("hookrun", "hookrun");
    if (!path) return {};
    std::string dir = path;
    SDL_free(path);
    return dir;
}

// Where the main camera shows a screen point (pixels, top-left origin) in the world.
std::optional<eng::Vec2> ScreenToWorld(eng::Vec2 screen) {
    const eng::Camera* cam = eng::Camera::main();
    if (!cam) return std::nullopt;
    const eng::Vec3 p = cam->ScreenToWorldPoint({screen.x, screen.y, 0.f});
    return eng::Vec2{p.x, p.y};
}

std::optional<eng::Vec2> WorldToScreen(eng::Vec2 world) {
    const eng::Camera* cam = eng::Camera::main();
    if (!cam) return std::nullopt;
    const eng::Vec3 p = cam->WorldToScreenPoint({world.x, world.y, 0.f});
    return eng::Vec2{p.x, p.y};
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures (textures, background tiles, turned copies) come and go in blocks of hundreds of
    // kilobytes. glibc raises its threshold for giving a block its own mapping to the largest
    // freed so far, after which such blocks are carved from the heap and their pages stay with
    // the process when freed; a window at 1080x1920 then peaked 4-6 MiB higher. Kept at glibc's
    // own starting value (128 KiB), a freed picture goes back to the system.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    app::Options options;
    std::string message;
    switch (app::ParseOptions(argc, argv, options, message)) {
        case app::ParseResult::ExitOk: std::printf("%s", message.c_str()); return 0;
        case app::ParseResult::ExitError: std::fprintf(stderr, "hookrun: %s\n", message.c_str()); return 2;
        case app::ParseResult::Run: break;
    }

    std::optional<app::Script> script;
    if (!options.script.empty()) {
        std::ifstream in(options.script, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "hookrun: cannot read the script %s\n", options.script.c_str());
            return 2;
        }
        script = app::Script::Parse(text.str(), options.script, message);
        if (!script) {
            std::fprintf(stderr, "hookrun: %s\n", message.c_str());
            return 2;
        }
    }

    app::InstallQuitSignals();

    // Drawing comes first: a run without a display stops here, before anything is written.
    eng::RenderSystem render;
    eng::RenderSystem::Config renderConfig;
    if (!options.assets.empty()) {
        renderConfig.assetDir = options.assets;
    } else {
        std::string looked;
        renderConfig.assetDir = app::FindAssetDir(app::ExecutableDir(), HOOKRUN_DATA_FROM_BIN, looked);
        if (renderConfig.assetDir.empty()) {
            // Pictures are then looked up (and found missing) there, never in the current folder.
            renderConfig.assetDir = looked;
            std::fprintf(stderr, "hookrun: the game's art is not in %s; nothing will be drawn (name its folder with --assets DIR)\n",
                         looked.c_str());
        }
    }
    renderConfig.width = options.width;
    renderConfig.height = options.height;
    renderConfig.headless = options.headless;
    renderConfig.hidden = true;  // shown once placed, below
    if (!render.Open(renderConfig, message)) {
        std::fprintf(stderr, "hookrun: %s; to run without a window: %s --headless --frames 600 --screenshot shot.png\n",
                     message.c_str(), argv[0]);
        return 1;
    }

    if (options.dataDir.empty() && !options.headless) options.dataDir = DefaultDataDir();

    // The window opens where the player left it, else fitted to the display; --size overrides
    // both and is not remembered.
    std::filesystem::path windowFile;
    if (!options.headless) {
        if (!options.sizeGiven && !options.dataDir.empty())
            windowFile = std::filesystem::path(options.dataDir) / app::kWindowStateFile;
        std::optional<eng::WindowPlacement> remembered;
        if (!windowFile.empty()) {
            remembered = app::LoadWindowState(windowFile, message);
            if (!message.empty()) eng::Log::Diagnostic(message + "; the window opens at its default size");
        }
        render.ShowWindow(remembered, !options.sizeGiven);
    }

    auto diag = [](const std::string& line) { eng::Log::Diagnostic(line); };
    std::unique_ptr<eng::Store> store;
    if (!options.dataDir.empty())
        store = std::make_unique<eng::Store>(options.dataDir, diag);
    else
        store = std::make_unique<eng::Store>();  // headless without --data-dir keeps nothing

    const uint64_t seed = options.seed ? *options.seed
                                       : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    eng::Random::Seed(seed);

    // Opened before the first scene is built: it writes down the save as the session finds it.
    app::Recorder recorder;
    if (!options.record.empty()) {
        const app::RecordingInfo info{seed,          options.fps, render.pixelWidth(), render.pixelHeight(),
                                      options.scene, options.autoplay, !options.headless,
                                      options.ads,   options.services};
        if (!recorder.Open(options.record, info, *store, message)) {
            std::fprintf(stderr, "hookrun: --record: %s\n", message.c_str());
            return 2;
        }
    }

    // The layers are declared before the runtime so they outlive it. They take part in each phase
    // of the frame in the order added: input first, then world presses (physics) before UI clicks.
    game::Autoplayer autoplayer;  // an input source: added only with --autoplay
    eng::InputSystem input;
    eng::PhysicsSystem physics;
    physics.SetScreenToWorld(ScreenToWorld);
    eng::UISystem ui(&render);
    ui.SetFontPattern(game::ui::font::kFamily);
    if (!options.font.empty()) ui.SetFontFile(options.font);
    eng::AudioSystem audio;
    eng::SdlHaptics haptics;  // a window's rumble motor, if the machine has one; headless none
    if (!options.headless) haptics.Open();
    app::SaveNotice saveNotice;  // the player's only sign that progress is not being saved
    std::string audioError;
    audio.Open(!options.headless, audioError);  // on failure it has said so once and stays silent
    // The platform services' desktop stand-ins; after the input, whose back key they read.
    eng::LocalRewardedVideo::Card adCard = game::AdCard();
    adCard.palette = game::parts::OverlayPalette();
    eng::LocalGameServices::Catalogue catalogue = game::ServicesCatalogue();
    catalogue.palette = adCard.palette;
    eng::LocalRewardedVideo ads(*eng::ParseAdsMode(options.ads), std::move(adCard));
    eng::LocalGameServices services(*eng::ParseServicesMode(options.services), std::move(catalogue),
                                    options.dataDir);
    eng::Runtime runtime;
    if (options.autoplay) runtime.AddSubsystem(&autoplayer);  // before input: its taps count in their frame
    runtime.AddSubsystem(&input);
    runtime.AddSubsystem(&ads);
    runtime.AddSubsystem(&services);
    runtime.AddSubsystem(&physics);
    runtime.AddSubsystem(&ui);
    runtime.AddSubsystem(&audio);
    runtime.AddSubsystem(&haptics);
    runtime.AddSubsystem(&render);
    runtime.AddSubsystem(&saveNotice);
    runtime.SetStore(store.get());
    game::RegisterScenes(runtime);
    if (!options.scene.empty()) {
        if (!runtime.LoadSceneNow(options.scene)) {
            std::fprintf(stderr, "hookrun: --scene: there is no scene named \"%s\"\n", options.scene.c_str());
            return 2;
        }
    } else {
        runtime.LoadSceneNow(game::kBootScene);
    }

    app::Session session{runtime, *store, input, {}};
    session.hooks.worldToScreen = WorldToScreen;
    session.hooks.screenshot = [&render](const std::string& path, std::string& error) {
        return render.Screenshot(path, error);
    };
    session.hooks.buttonCentre = [&ui, &runtime](const std::string& name, std::string& error) {
        return ui.ButtonCentre(runtime, name, error);
    };
    session.hooks.pressReaches = [&ui](eng::Vec2 at, const std::string& name) {
        const eng::Button* hit = ui.ButtonAt(at);
        for (const eng::GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->transform().parent())
            if (o->name == name) return true;
        return false;
    };
    if (recorder.open()) {
        input.SetObserver([&recorder](uint64_t frame, const std::vector<eng::InputEvent>& events) {
            recorder.Input(frame, events);
        });
        session.hooks.scriptLine = [&recorder](uint64_t frame, const app::ScriptCommand& c) {
            recorder.ScriptLine(frame, c);
        };
    }
#ifdef __EMSCRIPTEN__
    if (!options.headless) app::RunWeb(options, session, render, saveNotice);  // the page's frames from here on
#endif
    const int code = options.headless ? app::RunHeadless(options, script ? &*script : nullptr, session)
                                      : app::RunWindow(options, script ? &*script : nullptr, session, render);
    store->Commit();
    if (!windowFile.empty() && !app::SaveWindowState(windowFile, render.windowPlacement(), message))
        eng::Log::Diagnostic("the window's size and place are not remembered: " + message);
    if (!recorder.Finish(runtime.time().frameCount, message)) {
        std::fprintf(stderr, "hookrun: --record: %s\n", message.c_str());
        return code != 0 ? code : 2;
    }
    return code;
}
