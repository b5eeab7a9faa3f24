// The headless runner's input script: one command a line, "#" starts a comment.
//
//   F down X Y | F up X Y | F tap X Y     primary pointer at screen pixel (X, Y), origin top-left
//   F rdown X Y | F rup X Y               secondary button
//   F move X Y                            the pointer moves (a drag) without a button change
//   F world-tap X Y                       tap where the main camera shows world point (X, Y)
//   F back | F focus-lost | F focus-gained | F quit
//   F click NAME
//   F set-int KEY N | F set-string KEY TEXT
//   F dump FILE | F screenshot FILE
//
// Frame 1 is the app's first frame. Event lines act in the input phase of their frame; dump and
// screenshot at the end of theirs. "tap" is a down at F and an up at F+1, so it cannot be given at
// the last frame a session can reach (2^64 - 1).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What separates a line's fields: every character std::isspace calls space in the C locale (a
// tab, a vertical tab or a form feed is as good as a space). The reader splits on these and the
// recorder writes nothing it would split differently.
inline constexpr std::string_view kScriptSpace = " \t\n\v\f\r";

// True when `word` reads back as one whole field (a KEY, NAME or FILE): not empty, no
// separator, no comment sign.
bool IsScriptWord(std::string_view word);
// True when `text` reads back whole as the TEXT of set-string, the rest of its line: no line
// break, and no separator at its end (the reader drops trailing blanks).
bool IsScriptText(std::string_view text);

struct ScriptCommand {
    enum class Kind {
        Down, Up, RDown, RUp, Move, WorldDown, WorldUp, Back, FocusLost, FocusGained, Click, SetInt, SetString,
        Dump, Screenshot, Quit
    };
    Kind kind;
    float x = 0.f, y = 0.f;
    std::string text;   // NAME, KEY, FILE
    std::string value;  // TEXT of set-string
    int intValue = 0;   // N of set-int
    int line = 0;       // 1-based line in the script, for messages
};

class Script {
public:
    // Parses a whole script. On a bad line returns nullopt and sets `error` to a message that
    // names the file, the line number and what is wrong.
    static std::optional<Script> Parse(const std::string& text, const std::string& fileName, std::string& error);

    // Commands of frame F in file order (taps already split into their down and up).
    const std::vector<ScriptCommand>& At(uint64_t frame) const;
    uint64_t lastFrame() const { return byFrame_.empty() ? 0 : byFrame_.rbegin()->first; }
    bool empty() const { return byFrame_.empty(); }

private:
    std::map<uint64_t, std::vector<ScriptCommand>> byFrame_;
};

}  // namespace app
