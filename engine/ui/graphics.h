// The UI's drawn elements: texts and images. Both fill the rectangle of their object (see
// canvas.h) and are drawn by the UISystem over the world, canvas by canvas, children over
// parents.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace eng {

// Where a text sits in its rectangle; the dump shows the integer.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

class Text : public ComponentOf<Text> {
public:
    static constexpr std::string_view kTypeName = "Text";

    // UTF-8. The picture is rasterized again only when the content, the font size or the colour
    // (red, green, blue) changes, or when the picture's scale does; alpha costs nothing.
    std::string text;
    int fontSize = 40;  // reference pixels: the font's em height on the 1080×1920 canvas
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    // true: lines break at the rectangle's width (and at '\n'); false: only at '\n', and a long
    // line runs past the rectangle.
    bool wrap = true;
    // Texts let the pointer through to what lies under them unless this is set.
    bool raycastTarget = false;

    // Writing the same text again is free (no copy, no rasterization).
    void SetText(std::string_view s) {
        if (s != text) text.assign(s.data(), s.size());
    }

    void Inspect(Fields& f) const override {
        f("text", text)("fontSize", fontSize)("color", color)("alignment", alignment)("wrap", wrap)(
            "raycastTarget", raycastTarget);
    }
    bool ScreenRect(float& x, float& y, float& w, float& h) const override;
};

class Image : public ComponentOf<Image> {
public:
    static constexpr std::string_view kTypeName = "Image";

    // Drawn stretched over the rectangle (or fitted, see preserveAspect), rasterized at the size
    // it is shown at. An empty sprite draws a flat rectangle of `color`.
    Sprite sprite;
    Color color = Color::White();  // multiplies the sprite; alpha 0 hides it but still takes hits
    // Images take the pointer (and so cover what lies under them) unless this is cleared.
    bool raycastTarget = true;
    // Fit the sprite inside the rectangle with the aspect of sprite.size, centred.
    bool preserveAspect = false;

    void Inspect(Fields& f) const override {
        f("sprite", sprite)("color", color)("raycastTarget", raycastTarget)("preserveAspect", preserveAspect);
    }
    bool ScreenRect(float& x, float& y, float& w, float& h) const override;
};

// Fades and disables a subtree of the UI as one: every text and image on this object and under it
// is drawn with its alpha multiplied by `alpha` (groups nest, multiplying), and while
// `blocksRaycasts` is false none of them takes the pointer, so presses go to what lies under
// (a panel on its way in, not yet to be pressed).
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    static constexpr std::string_view kTypeName = "CanvasGroup";

    float alpha = 1.f;  // 0 (unseen) .. 1
    bool blocksRaycasts = true;

    void Inspect(Fields& f) const override { f("alpha", alpha)("blocksRaycasts", blocksRaycasts); }
};

}  // namespace eng
