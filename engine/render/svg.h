// SVG rasterization through SDL2_image (its nanosvg inside).
#pragma once

#include <SDL.h>

#include <string>

namespace eng::svg {

// The SVG text with its root element sized to w x h and told to stretch its viewBox to that box
// (preserveAspectRatio="none"). Empty when the root has no viewBox: such a picture cannot be
// stretched and is rasterized keeping its own aspect ratio.
std::string StretchedTo(const std::string& source, int w, int h);

// An RGBA surface of about w x h pixels (IMG_LoadSizedSVG_RW rounds up), stretched to the box
// when the SVG allows it; null with SDL's error set when the text has no <svg> element or does
// not parse.
SDL_Surface* Rasterize(const std::string& source, int w, int h);

}  // namespace eng::svg
