/*
 * Converts between float colour channels and HTML colour strings. Parsing looks up text without a
 * leading '#' in a fixed name table and reads the rest as hex digits; both paths divide bytes by
 * 255 and assign `out` only once the whole text is accepted. Formatting rounds each channel back
 * to a byte, so six parsed digits are written back unchanged, in upper case.
 */
#include "engine/ui/html_color.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace eng {
namespace {

struct NamedColor {
    std::string_view name;
    uint32_t rgb;  // 0xRRGGBB
};

// The HTML/CSS values ("green" is the half-intensity 0x008000; full green is "lime").
constexpr std::array<NamedColor, 23> kNames{{
    {"red", 0xFF0000},      {"cyan", 0x00FFFF},    {"blue", 0x0000FF},   {"darkblue", 0x00008B},
    {"lightblue", 0xADD8E6}, {"black", 0x000000},  {"white", 0xFFFFFF},  {"yellow", 0xFFFF00},
    {"lime", 0x00FF00},     {"green", 0x008000},   {"magenta", 0xFF00FF}, {"purple", 0x800080},
    {"orange", 0xFFA500},   {"brown", 0xA52A2A},   {"grey", 0x808080},   {"gray", 0x808080},
    {"maroon", 0x800000},   {"navy", 0x000080},    {"olive", 0x808000},  {"silver", 0xC0C0C0},
    {"teal", 0x008080},     {"aqua", 0x00FFFF},    {"fuchsia", 0xFF00FF},
}};

// The -1 for a character that is no hex digit is what makes the parser reject the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

float Channel(int byte) { return static_cast<float>(byte) / 255.f; }

// A channel of 0.5 scales to 127.5 and becomes 128, the even neighbour. NaN and out-of-range
// values must return before the cast, which is undefined for them.
int ToByte(float channel) {
    const float scaled = channel * 255.f;
    if (!(scaled > 0.f)) return 0;  // also NaN
    if (scaled >= 255.f) return 255;
    // The default floating-point rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(scaled));
}

}  // namespace

bool TryParseHtmlString(std::string_view text, Color& out) {
    if (text.empty()) return false;
    if (text[0] != '#') {
        for (const NamedColor& n : kNames)
            if (EqualsIgnoreCase(text, n.name)) {
                out = {Channel((n.rgb >> 16) & 0xFF), Channel((n.rgb >> 8) & 0xFF), Channel(n.rgb & 0xFF), 1.f};
                return true;
            }
        return false;
    }
    const std::string_view hex = text.substr(1);
    const size_t n = hex.size();
    // Also rejects a lone "#" and keeps the loop below within the eight entries of `digits`.
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    int digits[8];
    for (size_t i = 0; i < n; ++i)
        if ((digits[i] = HexDigit(hex[i])) < 0) return false;
    // Alpha starts at 255 and stays so when three or six digits are given.
    int bytes[4] = {0, 0, 0, 255};
    if (n <= 4) {
        for (size_t i = 0; i < n; ++i) bytes[i] = digits[i] * 17;  // 0xF → 0xFF
    } else {
        // In "#FF8000" the digits 8 and 0 give 8 * 16 + 0 = 128 for green.
        for (size_t i = 0; i < n / 2; ++i) bytes[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    out = {Channel(bytes[0]), Channel(bytes[1]), Channel(bytes[2]), Channel(bytes[3])};
    return true;
}

std::string ToHtmlStringRGB(Color c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s(6, '0');
    const int bytes[3] = {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
    for (int i = 0; i < 3; ++i) {
        // ToByte's 0..255 range keeps both indices within the sixteen digits: 128 gives '8', then
        // '0'.
        s[2 * i] = kHex[bytes[i] >> 4];
        s[2 * i + 1] = kHex[bytes[i] & 0xF];
    }
    return s;
}

}  // namespace eng
