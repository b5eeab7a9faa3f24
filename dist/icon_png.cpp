// Build-time tool: the app icon's SVG rasterized to a square PNG for the desktop's icon theme.
//
//   hookrun_icon_png assets/app_icon.svg 128 hicolor/128x128/apps/org.hookrun.Hookrun.png
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/render/svg.h"

// Exits with 2 when the arguments or the input are unusable and with 1 when rasterizing or saving
// fails, so a build step can tell the two apart.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON.svg SIZE OUT.png\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const int size = std::atoi(argv[2]);
    // atoi gives 0 for text that is not a number, so the lower bound rejects that too.
    if (!in || size < 16 || size > 1024) {
        std::fprintf(stderr, "%s: cannot read %s or bad size %s\n", argv[0], argv[1], argv[2]);
        return 2;
    }
    SDL_Surface* s = eng::svg::Rasterize(text.str(), size, size);
    if (!s) {
        std::fprintf(stderr, "%s: %s does not rasterize: %s\n", argv[0], argv[1], SDL_GetError());
        return 1;
    }
    // The size is checked first, so a picture of another size is never written.
    const bool ok = s->w == size && s->h == size && IMG_SavePNG(s, argv[3]) == 0;
    if (!ok) std::fprintf(stderr, "%s: cannot write a %dx%d %s (%s)\n", argv[0], size, size, argv[3], IMG_GetError());
    SDL_FreeSurface(s);
    return ok ? 0 : 1;
}
