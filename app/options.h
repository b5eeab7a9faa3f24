// The command line of hookrun (window and headless alike).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::string dataDir;             // empty: the platform's folder in a window, memory only headless
    std::optional<uint64_t> seed;    // empty: seeded from the clock
    int fps = 60;                    // headless frame rate: every frame lasts exactly 1/fps s
    std::optional<uint64_t> frames;  // stop after this many frames
    std::string script;
    int width = 720, height = 1280;  // window (or offscreen picture) size in pixels
    bool sizeGiven = false;          // --size given: the window opens at it and is not remembered
    std::string screenshot;          // PNG of the last frame
    bool autoplay = false;
    std::string scene;               // start in this scene instead of the boot scene
    std::string assets;              // folder of the SVG art; default: the source tree's assets/
    std::string font;                // TTF file overriding the fontconfig choice
    std::string ads = "watch";       // what the rewarded-video stand-in does: watch, close, fail
    std::string services = "online"; // the game-services stand-in: online, offline
    std::string record;              // write the session's input here as a replayable script
};

// Limits of --size. The largest side keeps a picture (and the window's textures) to a few
// hundred megabytes at most: 4096 x 4096 pixels are 64 MiB in each 32-bit surface.
inline constexpr int kMinWidth = 90, kMinHeight = 160, kMaxSide = 4096;

enum class ParseResult { Run, ExitOk, ExitError };

// Parses argv; on ExitError `message` names the bad option or value, on ExitOk it holds the help.
ParseResult ParseOptions(int argc, char** argv, Options& out, std::string& message);

}  // namespace app
