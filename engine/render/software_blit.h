// Pixel loops of the software window that SDL's software renderer does in several passes:
// a turned picture sampled and blended straight into the window's picture. engine/render only.
#pragma once

#include <SDL.h>

namespace eng {

// An ARGB8888 picture (alpha not premultiplied), `pitch` in pixels.
struct PixelsView {
    const Uint32* px = nullptr;
    int w = 0, h = 0, pitch = 0;
};

// True for a 32-bit target with red in bits 16–23, green 8–15, blue 0–7 (SDL_PIXELFORMAT_RGB888
// or ARGB8888): the formats the loops below write.
bool WritableTarget(const SDL_Surface* target);

// `src` drawn onto `target` (WritableTarget) as SDL's RenderCopyEx with nearest texels and
// SDL_BLENDMODE_BLEND draws it, in one pass: the picture stretched to w x h target pixels, mirrored
// top to bottom first when `flipV`, turned `angle` degrees clockwise about its centre, which lands
// at (cx, cy) target pixels; each target pixel whose centre falls inside takes the texel under
// it, colour and alpha modulated by `mod` and blended as SDL blends. Only pixels inside `clip`
// (target pixels, within the target) are written. Allocates nothing.
void BlendTurned(const PixelsView& src, SDL_Surface* target, const SDL_Rect& clip, double cx, double cy, double w,
                 double h, double angle, bool flipV, SDL_Color mod);

}  // namespace eng
