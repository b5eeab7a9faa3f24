// Base of the components that draw into the world: sprites, lines, particles. The RenderSystem
// draws them in order of (sortingOrder, creation order), lowest first, after the camera's
// background and before the overlays (UI).
#pragma once

#include <cstdint>

#include "engine/core/object.h"

namespace eng {

class DrawContext;

// A drawer's texture size over the frames, for DrawContext::SpriteTexture: the output-pixel size
// asked for last, for how many draws in a row it has been asked for, and the texture size served.
struct SizeHistory {
    int w = 0, h = 0;
    int heldDraws = 0;
    int servedW = 0, servedH = 0;
};

class Renderer : public Component {
public:
    int sortingOrder = 0;  // larger draws later, on top; ties go by creation order

    // Draws with the main camera's view. Called only for active, enabled renderers.
    virtual void Draw(DrawContext& dc) = 0;
    // True for a drawer that calls DrawContext::WillDraw itself before each drawing call (and
    // may so spare the background fill); the others have it called for them.
    virtual bool MayCoverPicture() const { return false; }

    bool DrawOrder(int& order) const override {
        order = sortingOrder;
        return true;
    }

private:
    friend class RenderSystem;
    uint64_t drawSeq_ = 0;  // creation order, given by the RenderSystem
};

}  // namespace eng
