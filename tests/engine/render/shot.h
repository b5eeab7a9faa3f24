// A screenshot taken and read back from its PNG, as a viewer would, and its pixels.
#pragma once

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/render_system.h"

namespace eng::test {

struct Rgb {
    int r, g, b;
};

struct Shot {
    SDL_Surface* surface = nullptr;

    Shot() = default;
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    ~Shot() {
        if (surface) SDL_FreeSurface(surface);
    }
    // `render`'s screenshot written to `png` and read back; it must be w x h.
    void Take(RenderSystem& render, const std::string& png, int w, int h) {
        std::string error;
        ASSERT_TRUE(render.Screenshot(png, error)) << error;
        SDL_Surface* loaded = IMG_Load(png.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        if (surface) SDL_FreeSurface(surface);
        surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, w);
        ASSERT_EQ(surface->h, h);
    }
    Rgb At(int x, int y) const {
        const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // Within `tolerance` levels in every channel.
    void ExpectAt(int x, int y, Rgb want, int tolerance, const char* what) const {
        const Rgb got = At(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance)
            << what << " at (" << x << ", " << y << "): got " << got.r << "," << got.g << "," << got.b << " want "
            << want.r << "," << want.g << "," << want.b;
    }
};

}  // namespace eng::test
