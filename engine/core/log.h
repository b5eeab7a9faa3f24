// Two channels: the game's debug log (kept in order, listed in the runner's dump, echoed to
// stderr) and engine diagnostics (stderr only: damaged saves, missing audio, bad assets).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log {
public:
    // The game's debug log. Lines are kept for the whole process, across scene loads.
    static void Debug(std::string_view line);
    static const std::vector<std::string>& Lines();
    static void ClearLines();  // tests only

    // An engine message for the person running the game; never shown in the game's log.
    static void Diagnostic(std::string_view line);
    // Same, but only the first time `onceKey` is seen in this process.
    static void DiagnosticOnce(std::string_view onceKey, std::string_view line);

    // Tests silence stderr echo to keep their output readable.
    static void SetEcho(bool echo);
};

}  // namespace eng
