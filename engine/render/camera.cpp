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
    if (const RenderSystem* rs = rt->GetSubsystem<RenderSystem>(); rs && rs->tracksComponents())
        return rs->mainCamera();
    // No RenderSystem saw the components being added (tests): walk the scene depth first, roots
    // in creation order.
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    std::vector<GameObject*> stack;
    std::vector<GameObject*> roots = rt->Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty() && !tagged) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->activeInHierarchy() && !o->markedForDestroy())
            for (const auto& c : o->components())
                if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) {
                    if (!first) first = cam;
                    if (!tagged && o->tag == kMainCameraTag) tagged = cam;
                }
        for (int i = o->transform().childCount() - 1; i >= 0; --i)
            if (GameObject* child = o->transform().GetChild(i)) stack.push_back(child);
    }
    return tagged ? tagged : first;
}

int Camera::pixelWidth() const {
    if (testW_ > 0) return testW_;
    if (const RenderSystem* rs = runtime().GetSubsystem<RenderSystem>(); rs && rs->pixelWidth() > 0)
        return rs->pixelWidth();
    return kDefaultWidth;
}

int Camera::pixelHeight() const {
    if (testH_ > 0) return testH_;
    if (const RenderSystem* rs = runtime().GetSubsystem<RenderSystem>(); rs && rs->pixelHeight() > 0)
        return rs->pixelHeight();
    return kDefaultHeight;
}

float Camera::pixelsPerUnit() const {
    const float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
    return static_cast<float>(pixelHeight()) / (2.f * size);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Vec3 c = transform().position();
    const float ppu = pixelsPerUnit();
    return {c.x + (screen.x - 0.5f * pixelWidth()) / ppu, c.y + (0.5f * pixelHeight() - screen.y) / ppu, c.z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 c = transform().position();
    const float ppu = pixelsPerUnit();
    return {0.5f * pixelWidth() + (world.x - c.x) * ppu, 0.5f * pixelHeight() - (world.y - c.y) * ppu, world.z - c.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    return {screen.x / pixelWidth(), 1.f - screen.y / pixelHeight(), screen.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
    return {v.x * pixelWidth(), (1.f - v.y) * pixelHeight(), v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const { return ScreenToWorldPoint(ViewportToScreenPoint(v)); }

Vec3 Camera::WorldToViewportPoint(Vec3 world) const { return ScreenToViewportPoint(WorldToScreenPoint(world)); }

void Camera::Inspect(Fields& f) const {
    f("orthographicSize", orthographicSize)("backgroundColor", backgroundColor);
}

}  // namespace eng
