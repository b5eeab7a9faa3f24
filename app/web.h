// The loop in a web page (the WebAssembly build): the browser's animation frames run the game's
// frames, the page's events (hidden, back gesture) reach the game, and the save folder, a
// browser-storage mount, is flushed after the store writes to it.
#pragma once

#include "app/options.h"
#include "app/runner.h"

namespace eng {
class RenderSystem;
}

namespace app {

class SaveNotice;

// Hands the loop to the browser and does not return: main's locals stay alive, as the page's
// frames keep using them. `render` must be open in window mode (the page's canvas).
[[noreturn]] void RunWeb(const Options& options, Session& s, eng::RenderSystem& render, SaveNotice& notice);

}  // namespace app
