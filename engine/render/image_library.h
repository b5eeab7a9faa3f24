// SDL2_image, opened at the first picture rasterized or written (engine/core/late_library.h):
// a run that draws nothing never loads it, nor the image codecs it brings.
#pragma once

#include <SDL_image.h>

#include "engine/core/late_library.h"

namespace eng::detail {

#define HOOKRUN_IMAGE_FUNCTIONS(X) X(IMG_SavePNG_RW) X(IMG_LoadSizedSVG_RW)
HOOKRUN_LATE_LIBRARY(ImageLibrary, "libSDL2_image-2.0.so.0", HOOKRUN_IMAGE_FUNCTIONS)

}  // namespace eng::detail
