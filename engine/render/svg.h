// SVG rasterization through SDL2_image (its nanosvg inside).
#pragma once

#include <SDL.h>

#include <string>

namespace eng::svg {

// The SVG text with its root element sized to w x h and told to stretch its viewBox to that box
// (preserveAspectRatio="none"). Empty when the root has no viewBox: such a picture cannot be
// stretched and is rasterized keeping its own aspect ratio.
std::string StretchedTo(const std::string& source, int w, int h);

// The part [x, x + cw) x [y, y + ch) of the picture stretched to w x h output pixels, as SVG text
// of that part alone (its root sized cw x ch, its viewBox cut to the part), so tiles rasterized
// from it meet pixel for pixel. Empty when the root has no usable viewBox.
std::string CroppedTo(const std::string& source, int w, int h, int x, int y, int cw, int ch);

// An RGBA surface of about w x h pixels (IMG_LoadSizedSVG_RW rounds up), stretched to the box
// when the SVG allows it; null with SDL's error set when the text has no <svg> element or does
// not parse.
SDL_Surface* Rasterize(const std::string& source, int w, int h);
// The CroppedTo part rasterized: cw x ch pixels; null with SDL's error set when it cannot be cut.
SDL_Surface* RasterizeCrop(const std::string& source, int w, int h, int x, int y, int cw, int ch);

}  // namespace eng::svg
