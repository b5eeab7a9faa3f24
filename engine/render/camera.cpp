/*
 * Converts points between screen pixels, viewport fractions and world units for an orthographic
 * camera, and picks the main camera. Each public conversion takes the picture size once and hands
 * it to private helpers that do the arithmetic. Only the height and orthographicSize set the
 * scale, so a wider picture shows more world instead of stretching it.
 */
#include "engine/render/camera.h"

#include "engine/core/runtime.h"
#include "engine/render/render_system.h"

namespace eng {

namespace {
constexpr int kDefaultWidth = 720, kDefaultHeight = 1280;
constexpr const char* kMainCameraTag = "MainCamera";
}  // namespace

Camera* Camera::main() {
    Runtime* rt = Runtime::Current();
    if (!rt) return nullptr;
    // A tracking RenderSystem has the final say: even its null is returned without a scene walk.
    if (const RenderSystem* rs = rt->GetSubsystem<RenderSystem>(); rs && rs->tracksComponents())
        return rs->mainCamera();
    // No RenderSystem saw the components being added (tests): walk the scene depth first, roots
    // in creation order.
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    std::vector<GameObject*> stack;
    std::vector<GameObject*> roots = rt->Roots();
    // Pushed in reverse so the stack pops the earliest root first; the child loop below counts
    // down for the same reason.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty() && !tagged) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->activeInHierarchy() && !o->markedForDestroy())
            for (const auto& c : o->components())
                if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) {
                    // Only a fallback: the walk goes on until a tagged camera turns up or the
                    // stack is empty.
                    if (!first) first = cam;
                    if (!tagged && o->tag == kMainCameraTag) tagged = cam;
                }
        for (int i = o->transform().childCount() - 1; i >= 0; --i)
            if (GameObject* child = o->transform().GetChild(i)) stack.push_back(child);
    }
    return tagged ? tagged : first;
}

Camera::PixelSize Camera::pixelSize() const {
    // Each side falls back on its own: a test size of 800 x 0 gives width 800 with the
    // RenderSystem's height, or 1280.
    const RenderSystem* rs = testW_ > 0 && testH_ > 0 ? nullptr : runtime().GetSubsystem<RenderSystem>();
    const int w = testW_ > 0 ? testW_ : rs && rs->pixelWidth() > 0 ? rs->pixelWidth() : kDefaultWidth;
    const int h = testH_ > 0 ? testH_ : rs && rs->pixelHeight() > 0 ? rs->pixelHeight() : kDefaultHeight;
    return {w, h};
}

int Camera::pixelWidth() const { return pixelSize().w; }

int Camera::pixelHeight() const { return pixelSize().h; }

float Camera::PixelsPerUnit(int h) const {
    // Keeps the divisor above zero for a zero, negative or NaN size.
    const float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
    return static_cast<float>(h) / (2.f * size);
}

float Camera::pixelsPerUnit() const { return PixelsPerUnit(pixelSize().h); }

Vec3 Camera::ScreenToWorld(Vec3 screen, PixelSize px) const {
    const Vec3 c = transform().position();
    const float ppu = PixelsPerUnit(px.h);
    // Screen y grows downward, so its offset is flipped. At 720 x 1280 and size 5 (128 pixels per
    // unit), screen (0, 0) lies 2.8125 units left of the camera and 5 above it.
    return {c.x + (screen.x - 0.5f * px.w) / ppu, c.y + (0.5f * px.h - screen.y) / ppu, c.z + screen.z};
}

Vec3 Camera::WorldToScreen(Vec3 world, PixelSize px) const {
    const Vec3 c = transform().position();
    const float ppu = PixelsPerUnit(px.h);
    return {0.5f * px.w + (world.x - c.x) * ppu, 0.5f * px.h - (world.y - c.y) * ppu, world.z - c.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ScreenToWorld(screen, pixelSize()); }

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return WorldToScreen(world, pixelSize()); }

Vec3 Camera::ScreenToViewport(Vec3 screen, PixelSize px) {
    return {screen.x / px.w, 1.f - screen.y / px.h, screen.z};
}

Vec3 Camera::ViewportToScreen(Vec3 v, PixelSize px) { return {v.x * px.w, (1.f - v.y) * px.h, v.z}; }

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const { return ScreenToViewport(screen, pixelSize()); }

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const { return ViewportToScreen(v, pixelSize()); }

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    const PixelSize px = pixelSize();
    return ScreenToWorld(ViewportToScreen(v, px), px);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    // Both steps must share one size, or the pixels would not cancel out.
    const PixelSize px = pixelSize();
    return ScreenToViewport(WorldToScreen(world, px), px);
}

void Camera::Inspect(Fields& f) const {
    f("orthographicSize", orthographicSize)("backgroundColor", backgroundColor);
}

}  // namespace eng
