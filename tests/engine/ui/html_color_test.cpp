// HTML colour strings: what parses, what a failure leaves behind, and the shop's colour codes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/html_color.h"

namespace {

using eng::Color;

struct ParseCase {
    const char* text;
    Color want;  // channels as bytes / 255
};

// Leaving out a gives an opaque colour. Dividing by the float 255.f keeps the fraction, so 0x80
// becomes about 0.502 where an integer division would give 0.
Color Bytes(int r, int g, int b, int a = 255) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }

TEST(HtmlColor, ParsesHexFormsAndNames) {
    // Short forms double each digit, so #F80 reads as FF 88 00, and a fourth or eighth digit pair
    // supplies alpha. Names match in any letter case, and green is half as bright as lime.
    const ParseCase cases[] = {
        {"#3BFFED", Bytes(0x3B, 0xFF, 0xED)},
        {"#3bffed", Bytes(0x3B, 0xFF, 0xED)},
        {"#FF3B3F80", Bytes(0xFF, 0x3B, 0x3F, 0x80)},
        {"#F80", Bytes(0xFF, 0x88, 0x00)},
        {"#F808", Bytes(0xFF, 0x88, 0x00, 0x88)},
        {"#000000", Bytes(0, 0, 0)},
        {"red", Bytes(255, 0, 0)},
        {"Cyan", Bytes(0, 255, 255)},
        {"DARKBLUE", Bytes(0, 0, 0x8B)},
        {"lime", Bytes(0, 255, 0)},
        {"green", Bytes(0, 0x80, 0)},
        {"grey", Bytes(0x80, 0x80, 0x80)},
        {"gray", Bytes(0x80, 0x80, 0x80)},
        {"orange", Bytes(0xFF, 0xA5, 0)},
        {"fuchsia", Bytes(255, 0, 255)},
    };
    for (const ParseCase& c : cases) {
        // Starts at a value that no case expects, so a parse that returns true without writing out
        // still fails the comparison.
        Color out{0.5f, 0.5f, 0.5f, 0.5f};
        ASSERT_TRUE(eng::TryParseHtmlString(c.text, out)) << c.text;
        EXPECT_EQ(out, c.want) << c.text;
    }
}

TEST(HtmlColor, FailureLeavesTheColourAsItWas) {
    // Only 3, 4, 6 or 8 digits after the # are accepted. "#-12345" has six characters there, so
    // its length passes and the sign alone must reject it.
    const char* bad[] = {"", "#", "#12", "#12345", "#1234567", "#123456789", "#GGGGGG", "nope", "3BFFED",
                         "# 3BFFED", "#3BFFED ", "redd", "#-12345"};
    // Four different channels make a partial write, a swap or a reset to a default show up.
    const Color visible{0.2f, 0.4f, 0.6f, 0.8f};
    for (const char* text : bad) {
        Color out = visible;
        EXPECT_FALSE(eng::TryParseHtmlString(text, out)) << '"' << text << '"';
        EXPECT_EQ(out, visible) << '"' << text << '"';
    }
}

TEST(HtmlColor, CodesRoundHalvesToEvenAndClamp) {
    struct Case {
        Color c;
        const char* want;
    };
    // Rounding halves upwards would turn the 1.5, 2.5, 3.5 row into 020304; rounding to even gives
    // 2, 2 and 4.
    const Case cases[] = {
        {{1.f, 1.f, 1.f, 1.f}, "FFFFFF"},
        {{0.f, 0.f, 0.f, 0.f}, "000000"},  // alpha ignored
        {{0.5f, 0.5f, 0.5f, 1.f}, "808080"},        // 127.5 → 128 (even)
        {{1.5f / 255, 2.5f / 255, 3.5f / 255, 1.f}, "020204"},  // halves go to the even neighbour
        {{0.2f, 0.6f, 0.9f, 1.f}, "3399E6"},        // 51, 153, 229.5 → 230
        {{-0.3f, 1.7f, NAN, 1.f}, "00FF00"},        // clamped; NaN counts as 0
    };
    for (const Case& c : cases) EXPECT_EQ(eng::ToHtmlStringRGB(c.c), c.want);

    // Every game colour code survives a parse and back.
    for (const char* code : {"FFFFFF", "3BFFED", "41FF3B", "FFFB3B", "FFA23B", "FF3B3F", "FF3BEF", "3B62FF"}) {
        Color c;
        ASSERT_TRUE(eng::TryParseHtmlString(std::string("#") + code, c));
        EXPECT_EQ(eng::ToHtmlStringRGB(c), code);
    }
}

}  // namespace
