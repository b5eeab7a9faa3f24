// Screen-space canvases and the rectangles UI elements are laid out in.
//
// A canvas covers the whole picture. Its units are reference pixels of a 1080×1920 picture,
// scaled uniformly to the real picture so that the reference rectangle always fits: at 9:16 the
// canvas is exactly 1080×1920 reference pixels, a taller phone gets a taller canvas (1080×2340 at
// 1080×2340 pixels) and a wider tablet a wider one (1440×1920 at 3:4). Elements anchored to the
// canvas's centre, edges or corners stay where they are meant to, and nothing laid out inside
// the reference rectangle is cut off. Inside a canvas, every object with a RectTransform places itself in its
// parent's rectangle; an object without one takes its parent's rectangle whole, and the canvas
// object's own rectangle is the canvas. A UI object's Transform position and rotation are not
// used (anchoredPosition places it); its local scale (x, y) is.
//
// Units in this file: reference pixels, y upward, origin bottom-left, as UI toolkits lay out;
// screen rectangles are screen pixels, y downward, origin top-left, as the dump and the pointer
// use.
#pragma once

#include <string_view>

#include "engine/core/object.h"

namespace eng {

class Canvas : public ComponentOf<Canvas> {
public:
    static constexpr std::string_view kTypeName = "Canvas";
    static constexpr float kReferenceWidth = 1080.f;   // reference pixels
    static constexpr float kReferenceHeight = 1920.f;

    // Canvases draw in increasing sortingOrder, equal orders in creation order; a higher one
    // covers a lower one and takes the pointer first.
    int sortingOrder = 0;

    void Inspect(Fields& f) const override { f("sortingOrder", sortingOrder); }
};

class RectTransform : public ComponentOf<RectTransform> {
public:
    static constexpr std::string_view kTypeName = "RectTransform";

    // Fractions (0..1) of the parent's rectangle, (0,0) its bottom-left corner. Equal min and max
    // pin the element to a point; different ones stretch it with the parent.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    // The element's own reference point as a fraction of its size, (0,0) bottom-left; the
    // object's local scale (x, y) scales the element and its children about it.
    Vec2 pivot{0.5f, 0.5f};
    // Reference pixels added to the anchors' span: the size itself when the anchors meet.
    Vec2 sizeDelta{100.f, 100.f};
    // Reference pixels from the anchors' reference point (between the anchors, by the pivot)
    // to the pivot.
    Vec2 anchoredPosition{0.f, 0.f};

    // Convenience for scene builders: fills the parent, inset by `inset` reference pixels.
    void Stretch(float inset = 0.f) {
        anchorMin = {0.f, 0.f};
        anchorMax = {1.f, 1.f};
        sizeDelta = {-2.f * inset, -2.f * inset};
        anchoredPosition = {0.f, 0.f};
    }

    void Inspect(Fields& f) const override {
        f("anchorMin", anchorMin)("anchorMax", anchorMax)("pivot", pivot)("sizeDelta", sizeDelta)(
            "anchoredPosition", anchoredPosition);
    }
    // Where the element is drawn (scale included), in screen pixels; false when the object is
    // not under a canvas or no UISystem gives the picture size.
    bool ScreenRect(float& x, float& y, float& w, float& h) const override;
};

namespace ui {

// An axis-aligned rectangle in canvas reference pixels, y upward.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

// Scales and offsets that map an element's local layout space into canvas space
// (p → scale * p + offset per axis). UI elements only scale and move; rotation is not used.
struct Affine {
    Vec2 scale{1.f, 1.f};
    Vec2 offset{0.f, 0.f};
    Vec2 Apply(Vec2 p) const { return {scale.x * p.x + offset.x, scale.y * p.y + offset.y}; }
    Rect Apply(const Rect& r) const;
    Affine Then(const Affine& inner) const;  // this ∘ inner
};

// An element's rectangle in its parent's layout space and the map from there to the canvas.
struct Frame {
    Rect rect;
    Affine toCanvas;
    Rect CanvasRect() const { return toCanvas.Apply(rect); }
};

// The size of the canvas in reference pixels and the screen pixels per reference pixel for a
// picture of w × h screen pixels: the smaller of the two axes' scales, so that the canvas holds
// the whole reference rectangle and is longer than it along the other axis.
struct CanvasSpace {
    float width = 0, height = 0;  // reference pixels
    float scale = 0;              // screen pixels per reference pixel
    int screenW = 0, screenH = 0;
    static CanvasSpace For(int screenW, int screenH);
    bool valid() const { return scale > 0.f; }
    Rect ToScreen(const Rect& canvasRect) const;  // screen pixels, top-left origin
    Vec2 ToCanvas(Vec2 screen) const;
};

// The root frame of a canvas object.
Frame CanvasFrame(const CanvasSpace& space);
// The frame of `o` inside its parent's frame.
Frame ChildFrame(const Frame& parent, const GameObject& o);
// The frame of `o`, found by walking up to its nearest canvas; false when there is none.
bool FrameOf(const GameObject& o, const CanvasSpace& space, Frame& out);
// The nearest Canvas component on `o` or above it (whatever its state), or null.
const Canvas* CanvasOf(const GameObject& o);

// For the dump: the screen rectangle of a UI object, through the runtime's UISystem.
bool ElementScreenRect(const GameObject& o, float& x, float& y, float& w, float& h);

}  // namespace ui
}  // namespace eng
