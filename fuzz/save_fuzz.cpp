// The save loader on arbitrary bytes written as the database file (and, optionally, its WAL):
// opening never crashes, a damaged file is set aside, and the store that results works.
//
// Input: the bytes of progress.db; or "WAL!", a 4-byte little-endian length L, L bytes of
// progress.db and the rest as progress.db-wal.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, on tmpfs when there is one (the store syncs every commit).
const fs::path& Folder() {
    static const fs::path dir = [] {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("hookrun-fuzz-save-" + std::to_string(::getpid()));
    }();
    return dir;
}

void Write(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = Folder();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    uint32_t dbSize = static_cast<uint32_t>(size);
    size_t offset = 0;
    if (size >= 8 && std::memcmp(data, "WAL!", 4) == 0) {
        std::memcpy(&dbSize, data + 4, 4);
        offset = 8;
        if (dbSize > size - offset) dbSize = static_cast<uint32_t>(size - offset);
        Write(dir / "progress.db-wal", data + offset + dbSize, size - offset - dbSize);
    }
    Write(dir / "progress.db", data + offset, dbSize);
    {
        eng::Store store(dir, [](const std::string&) {});
        for (const auto& [key, v] : store.Snapshot()) {
            if (v.isString ? store.GetString(key) != v.stringValue : store.GetInt(key) != v.intValue) std::abort();
        }
        // Whatever was found, the store takes writes and reads them back.
        store.SetInt("TotalDiamonds", 7);
        store.SetString("CurrentColor", "FF00AA");
        if (store.GetInt("TotalDiamonds") != 7 || store.GetString("CurrentColor") != "FF00AA") std::abort();
    }
    fs::remove_all(dir, ec);
    return 0;
}
