/*
 * Turns mock-up boxes into anchored rectangles and assembles UI objects on them. Builders that
 * take a Box create the object under its parent and then place it, reading the parent chain to
 * turn top-left, y-down coordinates into an offset from the pinned point with y up. The buttons
 * and the badge are put together from the panel, image and text builders, with their inner
 * measures scaled from the box. A parent therefore needs its canvas or rectangle before its
 * children are built.
 */
#include "game/scenes/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game::ui {

namespace {

// The point a pin names, as fractions of the parent from its top-left corner, y downward.
eng::Vec2 PinPoint(Pin pin) {
    // The fractions keep the mock-up's downward y; Place flips them when it sets the anchors.
    switch (pin) {
        case Pin::TopLeft: return {0.f, 0.f};
        case Pin::Top: return {0.5f, 0.f};
        case Pin::TopRight: return {1.f, 0.f};
        case Pin::Center: return {0.5f, 0.5f};
        case Pin::BottomLeft: return {0.f, 1.f};
        case Pin::Bottom: return {0.5f, 1.f};
        case Pin::BottomRight: return {1.f, 1.f};
    }
    return {0.f, 0.f};
}

// The parent's size in the mock-up, reference pixels: the canvas's reference size, a pinned
// element's own size, or (for a group that fills its parent) its parent's.
eng::Vec2 MockUpSize(const eng::GameObject* parent) {
    for (const eng::GameObject* p = parent; p; p = p->transform().parent()) {
        if (p->GetComponent<eng::Canvas>()) return {eng::Canvas::kReferenceWidth, eng::Canvas::kReferenceHeight};
        const auto* rt = p->GetComponent<eng::RectTransform>();
        // Equal anchors mark a pinned element, whose sizeDelta is its whole size. The exact float
        // comparison holds because Place copies anchorMax from anchorMin. Under stretched anchors
        // sizeDelta is not a size, so the walk goes on to the parent.
        if (rt && rt->anchorMin.x == rt->anchorMax.x && rt->anchorMin.y == rt->anchorMax.y) return rt->sizeDelta;
    }
    // Reached for a null parent, or when no ancestor has a canvas or a pinned rectangle.
    return {eng::Canvas::kReferenceWidth, eng::Canvas::kReferenceHeight};
}

// Pins the object's rectangle to the box's point of its parent, centred on the box.
eng::RectTransform& Place(eng::GameObject& o, Box box) {
    auto& rect = o.AddComponent<eng::RectTransform>();
    const eng::Vec2 at = PinPoint(box.pin);
    const eng::Vec2 size = MockUpSize(o.transform().parent());
    // Anchors count y from the bottom, so the fraction is flipped: TopRight (1, 0) becomes the
    // anchor (1, 1).
    rect.anchorMin = {at.x, 1.f - at.y};
    rect.anchorMax = rect.anchorMin;
    rect.pivot = {0.5f, 0.5f};
    rect.sizeDelta = {box.w, box.h};
    // The offset is the box's centre minus the pinned point, with y negated to point up. On the
    // 1080x1920 canvas a BottomRight box centred at (980, 1820) gets (980 - 1080, -(1820 - 1920))
    // = (-100, 100): 100 left of the corner and 100 above it.
    rect.anchoredPosition = {box.x - at.x * size.x, -(box.y - at.y * size.y)};
    return rect;
}

eng::Sprite SpriteOf(std::string asset, Box box) { return eng::Sprite{std::move(asset), {box.w, box.h}}; }

// button.svg and button_primary.svg are 600x160: the label and the icon scale with the height.
constexpr float kPillHeight = 160.f;
constexpr float kPillLabelSize = 64.f;  // reference pixels at the pill's natural height
constexpr float kPillIconSize = 86.f;
constexpr float kPillIconX = 110.f / 600.f;  // icon centre, fraction of the width

// diamond_badge.svg is 360x120: the socket's centre is at (62, 60), the number starts at x 120.
constexpr float kBadgeHeight = 120.f;
constexpr float kBadgeSocketX = 62.f;
constexpr float kBadgeIcon = 70.f;
constexpr float kBadgeTextLeft = 120.f;
constexpr float kBadgeTextRight = 28.f;  // kept clear of the rim on the right

}  // namespace

eng::GameObject& MakeCanvas(eng::Runtime& rt, std::string name, int sortingOrder, bool active) {
    eng::GameObject& o = rt.CreateObject(std::move(name));
    o.AddComponent<eng::Canvas>().sortingOrder = sortingOrder;
    o.SetActive(active);
    return o;
}

eng::GameObject& MakeGroup(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box) {
    eng::GameObject& o = rt.CreateObject(std::move(name), &parent);
    Place(o, box);
    return o;
}

eng::GameObject& MakeFill(eng::Runtime& rt, eng::GameObject& parent, std::string name) {
    eng::GameObject& o = rt.CreateObject(std::move(name), &parent);
    // No size is stored here: boxes placed inside a fill are measured against its nearest pinned
    // or canvas ancestor, because MockUpSize passes over stretched rectangles.
    o.AddComponent<eng::RectTransform>().Stretch();
    return o;
}

eng::Image& MakeImage(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string asset,
                      eng::Color tint) {
    eng::GameObject& o = rt.CreateObject(std::move(name), &parent);
    Place(o, box);
    auto& img = o.AddComponent<eng::Image>();
    img.sprite = SpriteOf(std::move(asset), box);
    img.color = tint;
    img.raycastTarget = false;
    return img;
}

eng::Image& MakePanel(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string asset) {
    eng::Image& img = MakeImage(rt, parent, std::move(name), box, std::move(asset));
    // MakeImage turns this off. Both button builders start from this panel, so their background
    // takes the pointer while the icon on top lets it through.
    img.raycastTarget = true;
    return img;
}

eng::Image& MakeShade(eng::Runtime& rt, eng::GameObject& parent, float alpha) {
    eng::GameObject& o = MakeFill(rt, parent, "Shade");
    auto& img = o.AddComponent<eng::Image>();
    // No sprite is set, so the image is only this colour at the given alpha.
    img.color = WithAlpha(palette::kInk, alpha);
    img.raycastTarget = true;
    return img;
}

eng::Text& MakeText(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string_view text,
                    int fontSize, eng::Color color, eng::TextAnchor alignment) {
    eng::GameObject& o = rt.CreateObject(std::move(name), &parent);
    Place(o, box);
    auto& t = o.AddComponent<eng::Text>();
    // The component gets its own copy, so the caller's view need not outlive this call.
    t.text = std::string(text);
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = alignment;
    return t;
}

eng::Button& MakeButton(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, ButtonStyle style,
                        std::string_view label, std::string icon, std::function<void()> onClick) {
    const char* pill = style == ButtonStyle::Primary ? "button_primary" : "button";
    eng::Image& img = MakePanel(rt, parent, std::move(name), box, pill);
    eng::GameObject& o = img.gameObject();
    // Inner sizes follow the height alone: a pill 80 high gives k = 0.5 and a label size of 32. A
    // wider pill gets more room for the label, not bigger letters.
    const float k = box.h / kPillHeight;
    const int labelSize = static_cast<int>(std::lround(kPillLabelSize * k));
    // Without an icon the label keeps 30 * k free at each end: in a 600x160 pill it is 540 wide,
    // centred at 300.
    if (icon.empty()) {
        MakeText(rt, o, "Label", {box.w / 2.f, box.h / 2.f, box.w - 60.f * k, box.h}, label, labelSize);
    } else {
        // The label is centred between the icon and the pill's right end.
        const float iconX = box.w * kPillIconX;
        // The icon's centre scales with the width but its size with the height. In a 600x160 pill
        // the icon is centred at 110 and ends at 153, the right limit is 560, and the label is 407
        // wide, centred at 356.5.
        const float left = iconX + 0.5f * kPillIconSize * k;
        const float right = box.w - 40.f * k;
        MakeText(rt, o, "Label", {(left + right) / 2.f, box.h / 2.f, right - left, box.h}, label, labelSize);
        MakeImage(rt, o, "Icon", {iconX, box.h / 2.f, kPillIconSize * k, kPillIconSize * k}, std::move(icon));
    }
    auto& button = o.AddComponent<eng::Button>();
    // An empty std::function throws when called, so a button without a handler gets no listener.
    if (onClick) button.AddListener(std::move(onClick));
    return button;
}

eng::Button& MakeRoundButton(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string icon,
                             std::string_view caption, std::function<void()> onClick) {
    eng::Image& img = MakePanel(rt, parent, std::move(name), box, "button_round");
    eng::GameObject& o = img.gameObject();
    // The icon follows the width only, 53 for a button 100 wide, so the box is expected to be
    // square.
    const float iconSize = box.w * 0.53f;
    MakeImage(rt, o, "Icon", {box.w / 2.f, box.h / 2.f, iconSize, iconSize}, std::move(icon));
    // An empty caption creates no child. Otherwise its 50-high box is centred 34 below the
    // button's lower edge, which leaves a gap of 9; these distances and the font size do not scale
    // with the button.
    if (!caption.empty())
        MakeText(rt, o, "Caption", {box.w / 2.f, box.h + 34.f, box.w + 80.f, 50.f}, caption, font::kSmall,
                 palette::kLavender);
    auto& button = o.AddComponent<eng::Button>();
    if (onClick) button.AddListener(std::move(onClick));
    return button;
}

eng::GameObject& MakeBadge(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, std::string icon,
                           std::string textName, std::string_view text, int fontSize, eng::Color textColor) {
    eng::Image& badge = MakeImage(rt, parent, std::move(name), box, "diamond_badge");
    eng::GameObject& o = badge.gameObject();
    const float k = box.h / kBadgeHeight;
    const float iconSize = kBadgeIcon * k;
    // Created before the number, which keeps the icon at child index 0 and the text at 1. The
    // socket's x scales with the height, so a wider badge only lengthens the text area.
    MakeImage(rt, o, "Icon", {kBadgeSocketX * k, box.h / 2.f, iconSize, iconSize}, std::move(icon));
    // At 360x120 the text runs from 120 to 332, so it is 212 wide and centred at 226. The font
    // size is the caller's and is not scaled by k.
    const float left = kBadgeTextLeft * k, right = box.w - kBadgeTextRight * k;
    MakeText(rt, o, std::move(textName), {(left + right) / 2.f, box.h / 2.f, right - left, box.h}, text, fontSize,
             textColor, eng::TextAnchor::MiddleLeft);
    return o;
}

}  // namespace game::ui
