// The colour parser on arbitrary text: a refused text leaves the colour as it was; an accepted
// one prints as six hex digits that parse back to the same channels.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ui/html_color.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const eng::Color sentinel{0.25f, 0.5f, 0.75f, 0.125f};
    eng::Color c = sentinel;
    if (!eng::TryParseHtmlString(text, c)) {
        if (c.r != sentinel.r || c.g != sentinel.g || c.b != sentinel.b || c.a != sentinel.a) std::abort();
        return 0;
    }
    for (float v : {c.r, c.g, c.b, c.a})
        if (!(v >= 0.f && v <= 1.f)) std::abort();
    const std::string hex = eng::ToHtmlStringRGB(c);
    if (hex.size() != 6 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) std::abort();
    eng::Color back{};
    if (!eng::TryParseHtmlString("#" + hex, back) || eng::ToHtmlStringRGB(back) != hex || back.a != 1.f) std::abort();
    return 0;
}
