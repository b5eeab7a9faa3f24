// Help for the sanitizer build's leak check at exit; does nothing in other builds.
#pragma once

namespace app {

// Keeps the GL driver that is loaded now (Mesa's *_dri.so) loaded until the process ends. SDL
// unloads it when it closes the display; the blocks the driver keeps from its own globals then
// look leaked, with frames in a module that is gone, so no suppression could name them. Call
// after the windowed loop, before SDL shuts down.
void KeepGraphicsDriverForLeakCheck();

}  // namespace app
