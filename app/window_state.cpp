#include "app/window_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/options.h"

namespace app {

namespace {
// Anything larger is no window of this world.
constexpr int kMaxCoordinate = 1 << 16;
// The file as SaveWindowState writes it is under 100 bytes; a larger one is not ours.
constexpr size_t kMaxFileBytes = 4096;

// The file's text, read only when it is a regular file of at most kMaxFileBytes. Opened without
// blocking (a FIFO put there would otherwise hold up the start), and checked on the open file
// itself. Nothing, silently, when there is no file; nothing with `error` set for anything else.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) error = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::optional<std::string> text;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        error = path.string() + ": not a regular file";
    } else if (st.st_size > static_cast<off_t>(kMaxFileBytes)) {
        error = path.string() + ": " + std::to_string(st.st_size) + " bytes, far more than a window placement";
    } else {
        std::string buf(kMaxFileBytes + 1, '\0');
        size_t got = 0;
        ssize_t n = 0;
        while (got < buf.size() && (n = ::read(fd, buf.data() + got, buf.size() - got)) > 0) got += static_cast<size_t>(n);
        if (n < 0) error = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        else if (got > kMaxFileBytes) error = path.string() + ": grew past " + std::to_string(kMaxFileBytes) + " bytes while read";
        else text = buf.substr(0, got);
    }
    ::close(fd);
    return text;
}
}  // namespace

std::optional<eng::WindowPlacement> LoadWindowState(const std::filesystem::path& path, std::string& error) {
    error.clear();
    const std::optional<std::string> text = ReadSmallFile(path, error);
    if (!text) return std::nullopt;
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    auto whole = [&](const char* key, int lo, int hi, int& out) {
        if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return false;
        const auto v = j[key].get<long long>();
        if (v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    };
    eng::WindowPlacement p;
    // Sizes as --size takes them: smaller, the 9:16 picture is a few pixels drawn at great cost;
    // larger, no display shows it (the window is then also fitted into the display it is on).
    if (!whole("x", -kMaxCoordinate, kMaxCoordinate, p.rect.x) || !whole("y", -kMaxCoordinate, kMaxCoordinate, p.rect.y) ||
        !whole("width", kMinWidth, kMaxSide, p.rect.w) || !whole("height", kMinHeight, kMaxSide, p.rect.h) ||
        !j.contains("fullscreen") || !j["fullscreen"].is_boolean()) {
        error = path.string() + ": not a window placement (expected x, y, width " + std::to_string(kMinWidth) + ".." +
                std::to_string(kMaxSide) + ", height " + std::to_string(kMinHeight) + ".." + std::to_string(kMaxSide) +
                " and fullscreen)";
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
