#include "game/core/stored_color.h"

#include <string>

#include "engine/ui/html_color.h"
#include "game/core/prefs.h"

namespace game {

eng::Color StoredColor(std::string_view key) {
    struct Parsed {
        std::string key, code;
        bool tooLong = false;
        eng::Color color = eng::Color::White();
        uint64_t version = 0;  // the store's version when it was read (none is 0)
    };
    static Parsed last;
    const uint64_t version = prefs::Version();
    if (version == last.version && key == last.key) return last.color;
    last.version = version;
    const std::string_view code = prefs::PeekString(key);
    const bool tooLong = code.size() > kMaxColorCode;
    if (key == last.key && tooLong == last.tooLong && (tooLong || code == last.code)) return last.color;
    last.key = key;
    last.tooLong = tooLong;
    last.code = tooLong ? std::string() : std::string(code);
    last.color = eng::Color::White();
    if (!tooLong) {
        std::string text = "#";  // (built with += : "#" + string trips a false -Wrestrict in GCC 12)
        text += last.code;
        eng::TryParseHtmlString(text, last.color);  // leaves white when refused
    }
    return last.color;
}

}  // namespace game
