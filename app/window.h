// The real-time loop in a window: SDL events, frames timed by the system clock, drawing.
#pragma once

#include "app/options.h"
#include "app/runner.h"
#include "app/script.h"

namespace eng {
class RenderSystem;
}

namespace app {

// Runs frames until --frames, the script's quit, the app's own quit, closing the window or
// SIGINT/SIGTERM; then the quit handlers run. Script lines act by frame number as headless.
// Nothing is drawn, and no frame runs, while the window is minimized or the app is in the
// background. `render` must be open in window mode. Returns 0, or 2 after a script line failed.
int RunWindow(const Options& options, const Script* script, Session& s, eng::RenderSystem& render);

}  // namespace app
