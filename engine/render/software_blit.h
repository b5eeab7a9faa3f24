// Pixel loops of the software window, written straight into the window's picture: a turned
// picture sampled and blended in one pass (SDL's software renderer makes, turns and blends a
// surface), an upright one as runs of ink (SDL blends every pixel, transparent or opaque).
// The same pixels as SDL's blits, within a level. engine/render only.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

// `src` drawn onto `target` (WritableTarget) as textured triangles, the same pixels as SDL's
// software RenderGeometry with one colour for every vertex and SDL_BLENDMODE_BLEND: `idx` holds
// three vertex indices per triangle, the vertices' positions are target pixels (truncated to
// whole ones, as SDL does), their texture coordinates 0..1 across the picture. A pixel on an
// edge two triangles share is drawn by one of them (SDL's top-left rule), so a strip is blended
// once. Only pixels inside `clip` (within the target) are written. Allocates nothing.
void BlendTriangles(const PixelsView& src, SDL_Surface* target, const SDL_Rect& clip, const SDL_Vertex* v,
                    const int* idx, int indices);

// A picture's ink, row by row: runs of opaque and of translucent pixels, transparent ones left
// out, with the runs' pixels one after another.
struct InkRuns {
    struct Run {
        uint16_t x = 0, n = 0;
        bool opaque = false;
    };
    int w = 0, h = 0;
    std::vector<uint32_t> rowRuns;  // h + 1 entries: row y's runs are runs[rowRuns[y] .. rowRuns[y + 1])
    std::vector<uint32_t> rowPixels;  // h + 1 entries: where row y's first run's pixels start in px
    std::vector<Run> runs;
    std::vector<Uint32> px;
    size_t bytes() const {
        return (rowRuns.size() + rowPixels.size()) * sizeof(uint32_t) + runs.size() * sizeof(Run) + px.size() * sizeof(Uint32);
    }
};
InkRuns MakeInkRuns(const PixelsView& src);

// `ink` drawn onto `target` (WritableTarget) as SDL copies it texel for pixel with
// SDL_BLENDMODE_BLEND, its top-left corner at (x, y) target pixels, colour and alpha modulated
// by `mod`: opaque runs copied while `mod` is white and opaque, translucent ones blended. Only
// pixels inside `clip` (within the target) are written. Allocates nothing.
void BlendInk(const InkRuns& ink, SDL_Surface* target, const SDL_Rect& clip, int x, int y, SDL_Color mod);

// The texels `from` of `src` copied onto `target` unblended, every byte as it stands, their
// corner at (x, y) target pixels: SDL's copy with SDL_BLENDMODE_NONE between two surfaces of one
// format. Only pixels inside `clip` (within the target) are written. Plain stores: streaming
// them past the cache, as SDL's copy does, measured slower in the window's frame (what is
// blended over the picture reads it back; bench/README.md).
void CopyPixels(const PixelsView& src, const SDL_Rect& from, SDL_Surface* target, const SDL_Rect& clip, int x, int y);

}  // namespace eng
