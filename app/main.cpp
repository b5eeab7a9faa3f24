// hookrun: command line, platform choice, the loop.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/options.h"
#include "app/runner.h"
#include "app/script.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/store/store.h"
#include "game/scenes/scenes.h"

int main(int argc, char** argv) {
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

    if (!options.headless) {
        std::fprintf(stderr, "hookrun: this build has no window yet; run it with --headless\n");
        return 2;
    }
    if (!options.screenshot.empty()) {
        std::fprintf(stderr, "hookrun: --screenshot: drawing is not available in this build\n");
        return 2;
    }
    if (options.autoplay) {
        std::fprintf(stderr, "hookrun: --autoplay: there is no player to drive in this build\n");
        return 2;
    }

    auto diag = [](const std::string& line) { eng::Log::Diagnostic(line); };
    std::unique_ptr<eng::Store> store;
    if (!options.dataDir.empty())
        store = std::make_unique<eng::Store>(options.dataDir, diag);
    else
        store = std::make_unique<eng::Store>();  // headless without --data-dir keeps nothing

    eng::Random::Seed(options.seed ? *options.seed
                                   : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

    eng::Runtime runtime;
    eng::InputSystem input;
    runtime.AddSubsystem(&input);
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
    const int code = app::RunHeadless(options, script ? &*script : nullptr, session);
    store->Commit();
    return code;
}
