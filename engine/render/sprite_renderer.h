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
    // A software window's turned copies of this sprite are used while most of its draws find
    // theirs already made (a swinging body comes back to its angles); when more than half of
    // kTurnWindow draws had to make one (a spinning saw meets ever new angles; making one costs
    // several copies), SDL turns each copy itself for the next kDirectDraws.
    static constexpr int kTurnWindow = 32, kDirectDraws = 120;
    struct TurnUse {
        int draws = 0, made = 0, direct = 0;
    };
    TurnUse turns_;
};

}  // namespace eng
