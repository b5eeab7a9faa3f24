// The input script parser on arbitrary text: it accepts the text or names the line it refuses,
// and never crashes or reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<app::Script> script = app::Script::Parse(text, "fuzz.txt", error);
    if (!script) {
        if (error.rfind("fuzz.txt:", 0) != 0) std::abort();  // every refusal names the file and line
        return 0;
    }
    // Every command is reachable by its frame, and frame 0 never holds one.
    if (!script->At(0).empty()) std::abort();
    size_t commands = 0;
    const uint64_t last = script->lastFrame();
    for (uint64_t f = 1; f <= last && f < 1000; ++f)
        for (const app::ScriptCommand& c : script->At(f)) {
            if (c.line < 1) std::abort();
            ++commands;
        }
    (void)commands;
    return 0;
}
