// A picture from assets/ drawn centred on its object, with the object's drawn pose: position,
// rotation and scale down the hierarchy (a parent's scale multiplies its children's).
#pragma once

#include "engine/render/renderer.h"

namespace eng {

class SpriteRenderer : public ComponentOf<SpriteRenderer, Renderer> {
public:
    static constexpr const char* kTypeName = "SpriteRenderer";

    Sprite sprite;                 // asset and size in world units at scale 1; empty draws nothing
    Color color = Color::White();  // multiplies the picture's colours; alpha fades it
    bool flipX = false;            // mirrored about the object's local y axis
    // The picture looks the same at every turn (a ring): drawn upright however its object turns,
    // which a software window copies far more cheaply.
    bool round = false;

    void Draw(DrawContext& dc) override;
    bool MayCoverPicture() const override { return true; }
    void Inspect(Fields& f) const override;

private:
    SizeHistory size_;  // texture size ladder
};

}  // namespace eng
