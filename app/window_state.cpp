#include "app/window_state.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

namespace app {

namespace {
// Anything larger is no window of this world.
constexpr int kMaxCoordinate = 1 << 16;
}  // namespace

std::optional<eng::WindowPlacement> LoadWindowState(const std::filesystem::path& path, std::string& error) {
    error.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!in.good() && !in.eof()) {
        error = path.string() + ": cannot be read";
        return std::nullopt;
    }
    auto whole = [&](const char* key, int lo, int& out) {
        if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return false;
        const auto v = j[key].get<long long>();
        if (v < lo || v > kMaxCoordinate) return false;
        out = static_cast<int>(v);
        return true;
    };
    eng::WindowPlacement p;
    if (!whole("x", -kMaxCoordinate, p.rect.x) || !whole("y", -kMaxCoordinate, p.rect.y) ||
        !whole("width", 1, p.rect.w) || !whole("height", 1, p.rect.h) || !j.contains("fullscreen") ||
        !j["fullscreen"].is_boolean()) {
        error = path.string() + ": not a window placement (expected x, y, width, height and fullscreen)";
        return std::nullopt;
    }
    p.fullscreen = j["fullscreen"].get<bool>();
    return p;
}

bool SaveWindowState(const std::filesystem::path& path, const eng::WindowPlacement& p, std::string& error) {
    const nlohmann::json j = {{"x", p.rect.x},     {"y", p.rect.y},          {"width", p.rect.w},
                              {"height", p.rect.h}, {"fullscreen", p.fullscreen}};
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(2) << '\n';
        if (!out.flush()) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "cannot replace " + path.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace app
