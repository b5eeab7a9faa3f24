// The save loader on arbitrary saves: opening never crashes, a damaged file is set aside, every
// value loaded reads back as loaded, and the store that results takes writes and commits them.
//
// Input, by its first four bytes:
//   "ROWS" then rows, each a form byte and its columns: a sound database in the game's schema
//          (or, by the form byte of the first row, a table of another shape) built in memory and
//          written as progress.db, so that every input reaches the loading of rows;
//   "WAL!" then a 4-byte little-endian length L, L bytes of progress.db, the rest as its -wal;
//   anything else: the bytes of progress.db.
// A row of ROWS: a byte whose bits pick each of the four columns' storage class (2 bits each:
// NULL, integer, text, blob; a real for the value columns when the key is NULL), then for each
// non-NULL column an 8-byte integer or a length byte (mod 32) and that many bytes.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, on tmpfs when there is one (the store syncs every commit).
const fs::path& Folder() {
    static const fs::path dir = [] {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path d = base / ("hookrun-fuzz-save-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Empties the folder but keeps it: cheaper than removing and creating it for every input.
void Clear(const fs::path& dir) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
}

void Write(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int64_t Int() {
        int64_t v = 0;
        const size_t n = std::min<size_t>(8, size - at);
        std::memcpy(&v, data + at, n);
        at += n;
        return v;
    }
    std::string Bytes() {
        const size_t n = std::min<size_t>(Byte() % 32, size - at);
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// Builds the ROWS form of a save in an in-memory database and returns its file image (empty if
// SQLite refused). Every key a row was given, as the store reads it, goes into `keys`.
std::string BuildSave(Reader in, std::set<std::string>& keys) {
    sqlite3* db = nullptr;
    std::string image;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return image;
    }
    // The game's own table, or (first form byte's value 0xff/0xfe) one of the shapes it refuses.
    const uint8_t first = in.size > in.at ? in.data[in.at] : 0;
    const char* table = first == 0xff ? "CREATE TABLE kv(key TEXT, type INTEGER, ivalue INTEGER, svalue TEXT)"
                        : first == 0xfe ? "CREATE TABLE kv(key TEXT PRIMARY KEY, type, ivalue, svalue) WITHOUT ROWID"
                                        : "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
                                          " ivalue INTEGER, svalue TEXT)";
    sqlite3_stmt* insert = nullptr;
    // The game's own constraints are left to the table: a row they refuse is simply not there.
    if (sqlite3_exec(db, "PRAGMA page_size=512", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, table, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES(?1, ?2, ?3, ?4)", -1, &insert, nullptr) == SQLITE_OK) {
        for (int rows = 0; in.more() && rows < 64; ++rows) {
            const uint8_t form = in.Byte();
            for (int col = 0; col < 4; ++col) {
                switch ((form >> (2 * col)) & 3) {
                    case 0:
                        if (col > 0 && (form & 3) == 0) sqlite3_bind_double(insert, col + 1, static_cast<double>(in.Int()) / 3.0);
                        else sqlite3_bind_null(insert, col + 1);
                        break;
                    case 1: {
                        const int64_t v = in.Int();
                        if (col == 0) keys.insert(std::to_string(v));  // an integer key reads as its digits
                        sqlite3_bind_int64(insert, col + 1, v);
                        break;
                    }
                    case 2: {
                        const std::string s = in.Bytes();
                        if (col == 0) keys.insert(s);
                        sqlite3_bind_text(insert, col + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                        break;
                    }
                    default: {
                        const std::string s = in.Bytes();
                        if (col == 0) keys.insert(s);
                        sqlite3_bind_blob(insert, col + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                        break;
                    }
                }
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_int64 n = 0;
        if (unsigned char* bytes = sqlite3_serialize(db, "main", &n, 0)) {
            image.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
            sqlite3_free(bytes);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = Folder();
    Clear(dir);
    std::set<std::string> keys;  // ROWS: every text key a row was given
    const bool rows = size >= 4 && std::memcmp(data, "ROWS", 4) == 0;
    if (rows) {
        const std::string image = BuildSave(Reader{data, size, 4}, keys);
        Write(dir / "progress.db", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    } else {
        uint32_t dbSize = static_cast<uint32_t>(size);
        size_t offset = 0;
        if (size >= 8 && std::memcmp(data, "WAL!", 4) == 0) {
            std::memcpy(&dbSize, data + 4, 4);
            offset = 8;
            if (dbSize > size - offset) dbSize = static_cast<uint32_t>(size - offset);
            Write(dir / "progress.db-wal", data + offset + dbSize, size - offset - dbSize);
        }
        Write(dir / "progress.db", data + offset, dbSize);
    }
    {
        eng::Store store(dir, [](const std::string&) {});
        for (const auto& [key, v] : store.Snapshot()) {
            if (v.isString ? store.GetString(key) != v.stringValue : store.GetInt(key) != v.intValue) std::abort();
            if (rows && !keys.count(key)) std::abort();  // a built save gives back only keys it was given
        }
        // Whatever was found, the store takes writes, reads them back and commits them.
        store.SetInt("TotalDiamonds", 7);
        store.SetString("CurrentColor", "FF00AA");
        if (store.GetInt("TotalDiamonds") != 7 || store.GetString("CurrentColor") != "FF00AA") std::abort();
        store.Commit();
        if (rows && store.persistent() && store.savesFailing()) std::abort();
    }
    return 0;
}
