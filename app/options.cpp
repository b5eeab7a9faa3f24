/*
 * Turns the command line into an Options struct. CLI11 fills the plain fields directly and checks
 * files, the frame rate and the fixed word lists; seed, frames and size arrive as text and are
 * checked afterwards with ParseDecimal. An option that is not given leaves the default of its
 * field untouched. Nothing is printed here: the caller gets a result code and a message.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <charconv>

namespace app {
namespace {

// A whole number in plain decimal digits (no sign, no spaces) that fits in 64 bits.
bool ParseDecimal(const std::string& s, uint64_t& out) {
    // Refusing the empty string and non-digits first leaves overflow as the remaining failure:
    // 18446744073709551616 is one past the largest value, so from_chars reports an error. Leading
    // zeros pass, so "007" is 7.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

ParseResult ParseOptions(int argc, char** argv, Options& o, std::string& message) {
    CLI::App cli{"hookrun: swing on ropes, cut them, go as far as you can."};
    // Taken as text and checked here: CLI11 would wrap "-1" around and saturate past 2^64.
    std::string size, seed, frames;
    // CLI11 keeps references to these fields and locals and writes to them during parse, so they
    // must live until it returns.
    cli.add_flag("--headless", o.headless, "run without a window or audio device, as fast as possible");
    cli.add_option("--data-dir", o.dataDir, "folder of the save database (created if missing)");
    auto* seedOpt = cli.add_option("--seed", seed, "seed of the shared random generator, 0..2^64-1");
    cli.add_option("--fps", o.fps, "headless frames per second (each frame lasts 1/fps s)")->check(CLI::Range(1, 1000));
    auto* framesOpt = cli.add_option("--frames", frames, "stop after N frames");
    cli.add_option("--script", o.script, "input script to play (see README)")->check(CLI::ExistingFile);
    auto* sizeOpt = cli.add_option("--size", size,
                   "window size WxH in pixels (default 720x1280; W " + std::to_string(kMinWidth) + ".." +
                       std::to_string(kMaxSide) + ", H " + std::to_string(kMinHeight) + ".." +
                       std::to_string(kMaxSide) + ")");
    cli.add_option("--screenshot", o.screenshot, "write a PNG of the last frame");
    cli.add_flag("--autoplay", o.autoplay, "let the game play itself");
    cli.add_option("--scene", o.scene, "start in this scene instead of the boot scene");
    cli.add_option("--assets", o.assets, "folder of the game's SVG art");
    cli.add_option("--font", o.font, "TTF font file to use instead of the default")->check(CLI::ExistingFile);
    cli.add_option("--ads", o.ads, "rewarded videos: watch (to the end), close (early), fail (every load)")
        ->check(CLI::IsMember({"watch", "close", "fail"}));
    cli.add_option("--services", o.services, "game services: online (signed in) or offline")
        ->check(CLI::IsMember({"online", "offline"}));
    cli.add_option("--record", o.record, "write everything played as an input script that --script replays");
    try {
        // CallForHelp derives from ParseError, so its handler must stay first; otherwise asking
        // for help would end as an error.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = cli.help();
        return ParseResult::ExitOk;
    } catch (const CLI::ParseError& e) {
        message = e.what();
        return ParseResult::ExitError;
    }
    // Tests whether the option was given, so that o.seed stays empty without it and the caller can
    // choose a seed.
    if (!seedOpt->empty()) {
        uint64_t v = 0;
        if (!ParseDecimal(seed, v)) {
            message = "--seed: expected a whole number from 0 to 18446744073709551615, got \"" + seed + "\"";
            return ParseResult::ExitError;
        }
        o.seed = v;
    }
    if (!framesOpt->empty()) {
        uint64_t v = 0;
        if (!ParseDecimal(frames, v) || v < 1) {
            message = "--frames: expected a whole number from 1 to 18446744073709551615, got \"" + frames + "\"";
            return ParseResult::ExitError;
        }
        o.frames = v;
    }
    // Splits at the first x: "1080x1920" gives 1080 and 1920. "720x" fails on its empty second
    // half, and "720x1280x2" fails because "1280x2" is not all digits.
    if (!sizeOpt->empty()) {
        // Exactly digits, 'x' (or 'X'), digits.
        const size_t x = size.find_first_of("xX");
        uint64_t w = 0, h = 0;
        if (x == std::string::npos || !ParseDecimal(size.substr(0, x), w) || !ParseDecimal(size.substr(x + 1), h) ||
            w < kMinWidth || h < kMinHeight || w > kMaxSide || h > kMaxSide) {
            message = "--size: expected WxH with W in " + std::to_string(kMinWidth) + ".." + std::to_string(kMaxSide) +
                      " and H in " + std::to_string(kMinHeight) + ".." + std::to_string(kMaxSide) + ", got \"" +
                      size + "\"";
            return ParseResult::ExitError;
        }
        // Both values are at most kMaxSide here, so the narrowing to int loses nothing.
        o.width = static_cast<int>(w);
        o.height = static_cast<int>(h);
        o.sizeGiven = true;
    }
    return ParseResult::Run;
}

}  // namespace app
