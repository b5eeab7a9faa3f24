/*
 * Turns a UI object's anchors, pivot and scale into a rectangle in screen pixels. Layout runs in
 * canvas units with y pointing up, from the canvas down through each parent to the object, and the
 * last step flips y for the screen. A frame carries an unscaled rectangle and, apart from it, the
 * map that applies the scales gathered on the way, so an ancestor's scale never alters a child's
 * anchor arithmetic.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/ui/ui_system.h"

namespace eng {
namespace ui {

// A negative scale swaps the corners, hence the min and fabs: x 0, w 10 under scale -1 and offset
// 0 gives x -10, w 10.
Rect Affine::Apply(const Rect& r) const {
    const Vec2 a = Apply(Vec2{r.x, r.y});
    const Vec2 b = Apply(Vec2{r.x + r.w, r.y + r.h});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// The result applies inner first, then this: scale 2, offset 10 over inner scale 3, offset 5 gives
// scale 6, offset 20.
Affine Affine::Then(const Affine& inner) const {
    return {{scale.x * inner.scale.x, scale.y * inner.scale.y},
            {scale.x * inner.offset.x + offset.x, scale.y * inner.offset.y + offset.y}};
}

CanvasSpace CanvasSpace::For(int screenW, int screenH) {
    CanvasSpace s;
    if (screenW <= 0 || screenH <= 0) return s;
    const float sx = static_cast<float>(screenW) / Canvas::kReferenceWidth;
    const float sy = static_cast<float>(screenH) / Canvas::kReferenceHeight;
    // The smaller ratio lets the whole reference area fit; the other axis gains units. With sx 2
    // and sy 3 the scale is 2 and the height is 1.5 times the reference.
    s.scale = std::min(sx, sy);
    s.width = static_cast<float>(screenW) / s.scale;
    s.height = static_cast<float>(screenH) / s.scale;
    s.screenW = screenW;
    s.screenH = screenH;
    return s;
}

Rect CanvasSpace::ToScreen(const Rect& r) const {
    // The rectangle's top edge, y + h, becomes its screen y: with height 1000 and scale 2, y 100
    // and h 50 give 700.
    return {r.x * scale, static_cast<float>(screenH) - (r.y + r.h) * scale, r.w * scale, r.h * scale};
}

Vec2 CanvasSpace::ToCanvas(Vec2 screen) const {
    return {screen.x / scale, (static_cast<float>(screenH) - screen.y) / scale};
}

Frame CanvasFrame(const CanvasSpace& space) { return {{0.f, 0.f, space.width, space.height}, {}}; }

Frame ChildFrame(const Frame& parent, const GameObject& o) {
    const Rect& p = parent.rect;
    Frame f;
    Vec2 pivotPoint;
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
        const Vec2 aMin{p.x + rt->anchorMin.x * p.w, p.y + rt->anchorMin.y * p.h};
        const Vec2 aMax{p.x + rt->anchorMax.x * p.w, p.y + rt->anchorMax.y * p.h};
        // sizeDelta adds to the span between the anchors: in a parent 400 wide, anchors 0 and 1
        // with sizeDelta -20 give 380.
        const Vec2 size{aMax.x - aMin.x + rt->sizeDelta.x, aMax.y - aMin.y + rt->sizeDelta.y};
        pivotPoint = {aMin.x + (aMax.x - aMin.x) * rt->pivot.x + rt->anchoredPosition.x,
                      aMin.y + (aMax.y - aMin.y) * rt->pivot.y + rt->anchoredPosition.y};
        f.rect = {pivotPoint.x - size.x * rt->pivot.x, pivotPoint.y - size.y * rt->pivot.y, size.x, size.y};
    } else {
        f.rect = p;
        pivotPoint = {p.x + p.w * 0.5f, p.y + p.h * 0.5f};
    }
    // Scaling about the pivot: p → s·p + (1 − s)·pivot, then on into the parent's map.
    const Vec3 s = o.transform().localScale();
    // With scale 2 and the pivot at 100 the offset is -100, so 100 stays at 100 and 110 goes to
    // 120.
    const Affine local{{s.x, s.y}, {(1.f - s.x) * pivotPoint.x, (1.f - s.y) * pivotPoint.y}};
    f.toCanvas = parent.toCanvas.Then(local);
    return f;
}

const Canvas* CanvasOf(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->transform().parent())
        if (const Canvas* c = g->GetComponent<Canvas>()) return c;
    return nullptr;
}

bool FrameOf(const GameObject& o, const CanvasSpace& space, Frame& out) {
    if (!space.valid()) return false;
    // UI hierarchies are shallow; a small stack of the chain below the canvas suffices.
    std::vector<const GameObject*> chain;
    const GameObject* g = &o;
    while (g && !g->GetComponent<Canvas>()) {
        chain.push_back(g);
        g = g->transform().parent();
    }
    // The canvas object is not in the chain, so its own RectTransform and scale play no part; out
    // is left untouched on failure.
    if (!g) return false;
    Frame f = CanvasFrame(space);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = ChildFrame(f, **it);
    out = f;
    return true;
}

bool ElementScreenRect(const GameObject& o, float& x, float& y, float& w, float& h) {
    const UISystem* ui = o.runtime().GetSubsystem<UISystem>();
    if (!ui) return false;
    const CanvasSpace space = ui->canvasSpace();
    Frame f;
    if (!FrameOf(o, space, f)) return false;
    const Rect r = space.ToScreen(f.CanvasRect());
    x = r.x;
    y = r.y;
    w = r.w;
    h = r.h;
    return true;
}

}  // namespace ui

bool RectTransform::ScreenRect(float& x, float& y, float& w, float& h) const {
    return ui::ElementScreenRect(gameObject(), x, y, w, h);
}

}  // namespace eng
