// Small builders for the scenes' UI: canvases, panels, images, texts and buttons in the game's
// look, placed the way the artist's mock-ups give them.
//
// Places are Boxes: the centre and size in reference pixels (the 1080x1920 canvas), the centre
// measured from the parent's top-left corner with y downward, as the mock-ups are drawn. A box is
// pinned to a point of its parent (the top-left corner unless it says otherwise) and keeps its
// mock-up distance from that point, so a child of a panel moves with the panel and, on a canvas
// taller or wider than the mock-up (phones of other shapes), a panel pinned to the centre stays
// centred and a badge pinned to a corner stays in that corner.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace game::ui {

// The point of the parent a box keeps its distance to.
enum class Pin { TopLeft, Top, TopRight, Center, BottomLeft, Bottom, BottomRight };

struct Box {
    float x = 0.f, y = 0.f;  // centre, from the parent's top-left in the mock-up, y downward
    float w = 100.f, h = 100.f;
    Pin pin = Pin::TopLeft;
};

// The palette of docs/art.md.
namespace palette {
inline constexpr eng::Color kInk{0x07 / 255.f, 0x04 / 255.f, 0x1A / 255.f, 1.f};
inline constexpr eng::Color kNight{0x0D / 255.f, 0x09 / 255.f, 0x29 / 255.f, 1.f};
inline constexpr eng::Color kIndigo{0x1C / 255.f, 0x12 / 255.f, 0x60 / 255.f, 1.f};
inline constexpr eng::Color kViolet{0x3D / 255.f, 0x2B / 255.f, 0xA8 / 255.f, 1.f};
inline constexpr eng::Color kSlate{0x6F / 255.f, 0x64 / 255.f, 0xA8 / 255.f, 1.f};     // disabled text
inline constexpr eng::Color kLavender{0xA9 / 255.f, 0x9B / 255.f, 0xE0 / 255.f, 1.f};  // secondary text
inline constexpr eng::Color kWhite{1.f, 1.f, 1.f, 1.f};                                // primary text
inline constexpr eng::Color kCyan{0x3B / 255.f, 1.f, 0xED / 255.f, 1.f};               // highlight text
inline constexpr eng::Color kMagenta{1.f, 0x3B / 255.f, 0xEF / 255.f, 1.f};
inline constexpr eng::Color kBlue{0x3B / 255.f, 0x62 / 255.f, 1.f, 1.f};
inline constexpr eng::Color kYellow{1.f, 0xFB / 255.f, 0x3B / 255.f, 1.f};  // diamond counts, rewards
inline constexpr eng::Color kAmber{1.f, 0xB4 / 255.f, 0x3B / 255.f, 1.f};
inline constexpr eng::Color kOrange{1.f, 0xA2 / 255.f, 0x3B / 255.f, 1.f};
inline constexpr eng::Color kRed{1.f, 0x3B / 255.f, 0x3F / 255.f, 1.f};     // losses, refusals
inline constexpr eng::Color kGreen{0x41 / 255.f, 1.f, 0x3B / 255.f, 1.f};   // success
}  // namespace palette

inline eng::Color WithAlpha(eng::Color c, float a) {
    c.a = a;
    return c;
}

// Text sizes in reference pixels (the font's em height).
namespace font {
// The fontconfig pattern of the game's typeface (docs/art.md), handed to the UI by the app.
inline constexpr const char* kFamily = "Comfortaa:bold";
inline constexpr int kTitle = 104;    // panel headings
inline constexpr int kHeading = 72;   // big numbers, sub-headings
inline constexpr int kButton = 64;    // button labels
inline constexpr int kBody = 48;      // values in tables
inline constexpr int kLabel = 38;     // captions, "BEST", column heads
inline constexpr int kSmall = 30;
}  // namespace font

enum class ButtonStyle {
    Primary,    // magenta pill: the main action of a panel
    Secondary,  // violet pill
};

// A root object with a canvas covering the screen; `sortingOrder` stacks canvases.
eng::GameObject& MakeCanvas(eng::Runtime& rt, std::string name, int sortingOrder, bool active = true);

// An empty rectangle that groups children (and moves them together).
eng::GameObject& MakeGroup(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box);
// The same, filling its parent.
eng::GameObject& MakeFill(eng::Runtime& rt, eng::GameObject& parent, std::string name);

// A picture from assets/. Decorations let the pointer through.
eng::Image& MakeImage(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string asset,
                      eng::Color tint = palette::kWhite);
// A panel picture that takes the pointer, so nothing under the panel can be clicked through it.
eng::Image& MakePanel(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string asset);
// A flat colour over the whole parent that takes the pointer: the shade behind a modal panel.
eng::Image& MakeShade(eng::Runtime& rt, eng::GameObject& parent, float alpha = 0.62f);

eng::Text& MakeText(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string_view text,
                    int fontSize, eng::Color color = palette::kWhite,
                    eng::TextAnchor alignment = eng::TextAnchor::MiddleCenter);

// A pill button (button.svg or button_primary.svg) with a centred label; with an icon the icon
// sits in the pill's left end and the label is centred in the rest. Children: "Label", "Icon".
eng::Button& MakeButton(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, ButtonStyle style,
                        std::string_view label, std::string icon, std::function<void()> onClick);
// A round icon button (button_round.svg) with an optional caption under it. Children: "Icon",
// "Caption".
eng::Button& MakeRoundButton(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string icon,
                             std::string_view caption, std::function<void()> onClick);

// The diamond-badge pill (diamond_badge.svg) with a picture in its socket and a number beside
// it. Children: 0 "Icon", 1 the number text (named `textName`). Returns the badge object.
eng::GameObject& MakeBadge(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string icon,
                           std::string textName, std::string_view text, int fontSize, eng::Color textColor);

}  // namespace game::ui
