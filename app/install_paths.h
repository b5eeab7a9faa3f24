// Where an installed or built hookrun finds what it reads: its art sits at a fixed place relative
// to the executable (<bin>/../share/hookrun/assets when installed; the build tree mirrors that
// with a link to the source tree's assets/), so the game runs from any folder.
#pragma once

#include <filesystem>
#include <string>

namespace app {

// The folder of the running executable (with a trailing separator), or empty when the platform
// cannot tell.
std::filesystem::path ExecutableDir();

// The art folder next to an executable in `exeDir`: exeDir/<dataFromBin>/assets, when it holds
// SVG files. Empty when there is none; `looked` then names the folder tried.
std::filesystem::path FindAssetDir(const std::filesystem::path& exeDir, const std::string& dataFromBin,
                                   std::string& looked);

}  // namespace app
