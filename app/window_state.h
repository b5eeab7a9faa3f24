// The desktop window's last size, position and full-screen choice, kept across launches in a
// file of its own in the save folder (window.json), apart from the game's key/value save.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/render/window_placement.h"

namespace app {

inline constexpr const char* kWindowStateFile = "window.json";

// The placement stored at `path`. Nothing when there is no file (silently) or when it cannot be
// read, is not a regular file of a few KiB, or is not a placement with a size --size would take
// (`error` says why; the caller fits the window as on a first start and the next save replaces
// the file).
std::optional<eng::WindowPlacement> LoadWindowState(const std::filesystem::path& path, std::string& error);

// Writes the placement to `path` through a temporary file and a rename, so a crash mid-write
// leaves the old file. False with `error` set on failure.
bool SaveWindowState(const std::filesystem::path& path, const eng::WindowPlacement& p, std::string& error);

}  // namespace app
