#include "app/options.h"

#include <CLI/CLI.hpp>

namespace app {

ParseResult ParseOptions(int argc, char** argv, Options& o, std::string& message) {
    CLI::App cli{"hookrun: swing on ropes, cut them, go as far as you can."};
    std::string size;
    uint64_t seed = 0;
    int64_t frames = 0;  // signed, so that "-3" is refused instead of wrapping around
    cli.add_flag("--headless", o.headless, "run without a window or audio device, as fast as possible");
    cli.add_option("--data-dir", o.dataDir, "folder of the save database (created if missing)");
    auto* seedOpt = cli.add_option("--seed", seed, "seed of the shared random generator")->check(CLI::Number);
    cli.add_option("--fps", o.fps, "headless frames per second (each frame lasts 1/fps s)")->check(CLI::Range(1, 1000));
    auto* framesOpt = cli.add_option("--frames", frames, "stop after N frames");
    cli.add_option("--script", o.script, "input script to play (see README)")->check(CLI::ExistingFile);
    cli.add_option("--size", size, "window size WxH in pixels (default 720x1280)");
    cli.add_option("--screenshot", o.screenshot, "write a PNG of the last frame");
    cli.add_flag("--autoplay", o.autoplay, "let the game play itself");
    cli.add_option("--scene", o.scene, "start in this scene instead of the boot scene");
    cli.add_option("--assets", o.assets, "folder of the game's SVG art");
    cli.add_option("--font", o.font, "TTF font file to use instead of the default")->check(CLI::ExistingFile);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = cli.help();
        return ParseResult::ExitOk;
    } catch (const CLI::ParseError& e) {
        message = e.what();
        return ParseResult::ExitError;
    }
    if (!seedOpt->empty()) o.seed = seed;
    if (!framesOpt->empty()) {
        if (frames < 1) {
            message = "--frames: expected a whole number of 1 or more, got " + std::to_string(frames);
            return ParseResult::ExitError;
        }
        o.frames = static_cast<uint64_t>(frames);
    }
    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 90 ||
            h < 160 || w > 16384 || h > 16384) {
            message = "--size: expected WxH with W in 90..16384 and H in 160..16384, got \"" + size + "\"";
            return ParseResult::ExitError;
        }
        o.width = w;
        o.height = h;
        o.sizeGiven = true;
    }
    return ParseResult::Run;
}

}  // namespace app
