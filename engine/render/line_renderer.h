// A polyline drawn as a strip of triangles (SDL_RenderGeometry): the rope.
#pragma once

#include <vector>

#include "engine/render/renderer.h"

namespace eng {

class LineRenderer : public ComponentOf<LineRenderer, Renderer> {
public:
    static constexpr const char* kTypeName = "LineRenderer";

    float startWidth = 0.1f, endWidth = 0.1f;  // world units, across the line at its two ends
    Color startColor = Color::White(), endColor = Color::White();  // blended along the length
    bool useWorldSpace = true;  // false: positions are in the object's local frame
    // Optional picture laid along the line: stretched across its width, repeated every
    // texture.size.y world units along it (texture.size.x is not used).
    Sprite texture;

    // Extra vertices are added at the origin; a count below 0 is taken as 0.
    void SetPositionCount(int n);
    int positionCount() const { return static_cast<int>(positions_.size()); }
    void SetPosition(int i, Vec3 p);   // out-of-range indices are ignored
    Vec3 GetPosition(int i) const;     // out of range: (0, 0, 0)

    void Draw(DrawContext& dc) override;
    void Inspect(Fields& f) const override;

private:
    std::vector<Vec3> positions_;
    SizeHistory size_;  // texture size ladder
};

}  // namespace eng
