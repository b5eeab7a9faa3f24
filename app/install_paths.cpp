#include "app/install_paths.h"

#include <SDL.h>

#include <system_error>

namespace app {

std::filesystem::path ExecutableDir() {
    // Works before SDL_Init; on Linux it reads /proc/self/exe, so links to the binary resolve to
    // where it really is.
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::filesystem::path dir = base;
    SDL_free(base);
    return dir;
}

std::filesystem::path FindAssetDir(const std::filesystem::path& exeDir, const std::string& dataFromBin,
                                   std::string& looked) {
    const std::filesystem::path dir = (exeDir / dataFromBin / "assets").lexically_normal();
    looked = dir.string();
    std::error_code ec;
    // The player's picture is the one file every scene draws: a folder without it is not the art.
    if (exeDir.empty() || !std::filesystem::is_regular_file(dir / "player_body.svg", ec)) return {};
    return dir;
}

}  // namespace app
