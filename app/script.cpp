/*
 * Turns script text into commands grouped by the frame they belong to. Parse takes one line at a
 * time: it cuts the comment, trims, splits into words, checks the frame number and lets the second
 * word choose the command. The first bad line ends the parse with a message and no script.
 * IsScriptWord and IsScriptText state what Parse reads back unchanged, so a writer of scripts must
 * keep to the same rules; At then hands out one frame's commands.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace app {
namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(kScriptSpace);
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(kScriptSpace);
    return s.substr(b, e - b + 1);
}

// from_chars stops at the first character that does not fit, so the end is compared too: "12x"
// would otherwise pass as 12. A number too large for 64 bits is refused through ec.
bool ParseU64(const std::string& s, uint64_t& out) {
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Takes a minus but no plus, as from_chars does: "-5" is read, "+5" is refused, and so is
// 2147483648, one past the largest int.
bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool ParseFloat(const std::string& s, float& out) {
    // from_chars for float is in GCC 11+; reject inf/nan, which no screen point is.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // The web build's libc++ has no float from_chars. strtof reads the same decimal forms (plus
    // hexadecimal ones); a word holds no spaces, so the whole of it must be the number.
    if (s.empty() || s[0] == '+') return false;
    // strtof would accept a leading plus, which from_chars does not, hence the test above. On
    // overflow it returns infinity, which isfinite turns away.
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
#else
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty() && std::isfinite(out);
#endif
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> w;
    for (size_t b = s.find_first_not_of(kScriptSpace); b != std::string::npos; b = s.find_first_not_of(kScriptSpace, b)) {
        // The last word has no separator after it; min turns npos into the string's length, and
        // the next search from there ends the loop.
        const size_t e = std::min(s.find_first_of(kScriptSpace, b), s.size());
        w.push_back(s.substr(b, e - b));
        b = e;
    }
    return w;
}

}  // namespace

bool IsScriptWord(std::string_view word) {
    return !word.empty() && word.find_first_of(kScriptSpace) == std::string_view::npos &&
           word.find('#') == std::string_view::npos;
}

// A '#' is allowed and leading blanks survive, because Parse keeps the rest of a set-string line
// after the one separator that follows KEY.
bool IsScriptText(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos &&
           (text.empty() || kScriptSpace.find(text.back()) == std::string_view::npos);
}

std::optional<Script> Script::Parse(const std::string& text, const std::string& fileName, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Holds lineNo and raw by reference, so the message quotes whichever line is being read when
    // it is called.
    auto fail = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + why + " (line: \"" + Trim(raw) + "\")";
        return std::nullopt;
    };
    // getline splits at '\n' alone; the '\r' of a Windows line ending stays in raw and is removed
    // by Trim.
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = raw;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            // set-string TEXT may hold '#' (a colour such as "#FF0000" is no comment there)
            const std::vector<std::string> w = Words(line.substr(0, hash));
            // Three words before the '#' mean the KEY has begun, so the line is kept whole: "5
            // set-string tint #FF0000" stores "#FF0000". It follows that a set-string line cannot
            // carry a trailing comment; that would become part of TEXT.
            if (!(w.size() >= 3 && w[1] == "set-string")) line = line.substr(0, hash);
        }
        line = Trim(line);
        if (line.empty()) continue;
        std::vector<std::string> w = Words(line);
        uint64_t frame = 0;
        if (!ParseU64(w[0], frame) || frame == 0) return fail("the line must start with a frame number of 1 or more");
        if (w.size() < 2) return fail("a command must follow the frame number");
        const std::string& cmd = w[1];
        ScriptCommand c{};
        c.line = lineNo;
        // The count includes the frame number and the command, hence n + 2. Extra words are
        // refused as well as missing ones.
        auto needArgs = [&](size_t n, const char* usage) -> bool {
            if (w.size() != n + 2) {
                error = fileName + ":" + std::to_string(lineNo) + ": usage: F " + usage + " (line: \"" + line + "\")";
                return false;
            }
            return true;
        };
        auto point = [&](const char* usage) -> bool {
            if (!needArgs(2, usage)) return false;
            if (!ParseFloat(w[2], c.x) || !ParseFloat(w[3], c.y)) {
                error = fileName + ":" + std::to_string(lineNo) + ": X and Y must be numbers (line: \"" + line + "\")";
                return false;
            }
            return true;
        };
        using K = ScriptCommand::Kind;
        // The reference stays valid when a tap adds an entry for the next frame, since inserting
        // into a std::map does not move its other elements.
        auto& at = script.byFrame_[frame];
        if (cmd == "down" || cmd == "up" || cmd == "rdown" || cmd == "rup" || cmd == "move") {
            if (!point((cmd + " X Y").c_str())) return std::nullopt;
            c.kind = cmd == "down" ? K::Down : cmd == "up" ? K::Up : cmd == "rdown" ? K::RDown : cmd == "rup" ? K::RUp : K::Move;
            at.push_back(c);
        } else if (cmd == "tap" || cmd == "world-tap") {
            if (!point((cmd + " X Y").c_str())) return std::nullopt;
            // At the largest frame number, frame + 1 would wrap to 0, a frame that is never run,
            // and the press would have no release.
            if (frame == std::numeric_limits<uint64_t>::max())
                return fail("a tap's release falls in the frame after it, and no session reaches a frame after " +
                            std::to_string(frame));
            c.kind = cmd == "tap" ? K::Down : K::WorldDown;
            at.push_back(c);
            ScriptCommand up = c;
            up.kind = cmd == "tap" ? K::Up : K::WorldUp;
            // A tap at 5 becomes a down in frame 5 and an up in frame 6, so lastFrame() is at
            // least 6. Within a frame the order is that of the file: "5 tap" then "6 tap" gives
            // frame 6 an up and then a down, while the reverse order of lines gives the down
            // first.
            script.byFrame_[frame + 1].push_back(up);
        } else if (cmd == "back" || cmd == "focus-lost" || cmd == "focus-gained" || cmd == "quit") {
            if (!needArgs(0, cmd.c_str())) return std::nullopt;
            c.kind = cmd == "back" ? K::Back : cmd == "focus-lost" ? K::FocusLost : cmd == "focus-gained" ? K::FocusGained : K::Quit;
            at.push_back(c);
        } else if (cmd == "click" || cmd == "dump" || cmd == "screenshot") {
            const char* usage = cmd == "click" ? "click NAME" : cmd == "dump" ? "dump FILE" : "screenshot FILE";
            if (!needArgs(1, usage)) return std::nullopt;
            c.kind = cmd == "click" ? K::Click : cmd == "dump" ? K::Dump : K::Screenshot;
            c.text = w[2];
            at.push_back(c);
        } else if (cmd == "set-int") {
            if (!needArgs(2, "set-int KEY N")) return std::nullopt;
            c.kind = K::SetInt;
            c.text = w[2];
            if (!ParseInt(w[3], c.intValue)) return fail("N must be a 32-bit integer");
            at.push_back(c);
        } else if (cmd == "set-string") {
            if (w.size() < 3) return fail("usage: F set-string KEY TEXT");
            c.kind = K::SetString;
            c.text = w[2];
            // TEXT is the rest of the line after KEY and one whitespace character; it may be empty.
            size_t pos = 0;
            // Each round skips blanks and then one word, so pos ends on the separator after KEY.
            // For "5 set-string name  Bob", with two spaces, the value is " Bob". If the line ends
            // at KEY, pos is npos and the value is empty.
            for (int word = 0; word < 3; ++word) {
                pos = line.find_first_not_of(kScriptSpace, pos);
                pos = line.find_first_of(kScriptSpace, pos);
            }
            c.value = pos == std::string::npos ? std::string() : line.substr(pos + 1);
            at.push_back(c);
        } else {
            return fail("unknown command \"" + cmd + "\"");
        }
    }
    return script;
}

// Returns a reference, so a frame without commands needs an empty list that outlives the call. A
// list that was found lives as long as the script.
const std::vector<ScriptCommand>& Script::At(uint64_t frame) const {
    static const std::vector<ScriptCommand> none;
    auto it = byFrame_.find(frame);
    return it == byFrame_.end() ? none : it->second;
}

}  // namespace app
