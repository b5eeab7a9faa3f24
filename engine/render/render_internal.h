// Pieces shared by the files of RenderSystem (engine/render only): the colour channel rounding,
// the PNG file writer and the choice of a window's renderer.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace eng {

// 0..1 to 0..255, rounded; outside values clamped.
inline Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// png_file.cpp: writes `surface` as a PNG at `path`, whole or not at all.
bool SavePng(SDL_Surface* surface, const std::string& path, std::string& error);

// renderer_choice.cpp: the renderer for a window, null when none can be made.
SDL_Renderer* CreateWindowRenderer(SDL_Window* w);

}  // namespace eng
