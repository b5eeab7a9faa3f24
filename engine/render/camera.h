// The orthographic camera. It looks along +z from its object's world position, without rotation;
// the picture it shows is the RenderSystem's (pixelWidth x pixelHeight screen pixels).
//
// Coordinates: screen points are pixels of the picture, origin top-left, y downward; viewport
// points run from (0, 0) at the bottom-left to (1, 1) at the top-right; z of a screen or viewport
// point is the depth in front of the camera (world z minus the camera's z).
#pragma once

#include "engine/core/object.h"

namespace eng {

class Camera : public ComponentOf<Camera> {
public:
    static constexpr const char* kTypeName = "Camera";

    float orthographicSize = 5.f;  // world units from the view's centre to its top edge
    Color backgroundColor{0.05f, 0.04f, 0.12f, 1.f};  // fills the picture before the world; alpha ignored

    // The first active, enabled Camera (in creation order) whose object is tagged "MainCamera",
    // else the first active, enabled Camera; null when there is none. Reads Runtime::Current().
    static Camera* main();

    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;

    // The picture size the conversions use: the one set for tests, else the RenderSystem's of
    // this camera's runtime, else the default window size 720 x 1280.
    int pixelWidth() const;
    int pixelHeight() const;
    // Screen pixels per world unit (the picture's height spans 2 x orthographicSize units).
    float pixelsPerUnit() const;
    void SetScreenSizeForTests(int w, int h) {
        testW_ = w;
        testH_ = h;
    }

    void Inspect(Fields& f) const override;

private:
    // pixelWidth() x pixelHeight(), asked of the RenderSystem once: a conversion reads it once.
    struct PixelSize {
        int w, h;
    };
    PixelSize pixelSize() const;
    float PixelsPerUnit(int h) const;
    Vec3 ScreenToWorld(Vec3 screen, PixelSize px) const;
    Vec3 WorldToScreen(Vec3 world, PixelSize px) const;
    static Vec3 ScreenToViewport(Vec3 screen, PixelSize px);
    static Vec3 ViewportToScreen(Vec3 viewport, PixelSize px);

    int testW_ = 0, testH_ = 0;
};

}  // namespace eng
