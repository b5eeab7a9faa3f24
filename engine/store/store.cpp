#include "engine/store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <random>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>
#include <thread>

namespace eng {
namespace {

namespace fs = std::filesystem;

// Values of the type column. 0 is not used, so a zeroed or NULL column never reads as a type.
constexpr sqlite3_int64 kTypeInt = 1;
constexpr sqlite3_int64 kTypeString = 2;

// Milliseconds to wait for another process's lock while opening (a second instance that is
// closing, or one creating the file at the same moment). Per-frame commits never wait: a commit
// that finds the lock taken is retried next frame, so a busy database cannot slow a frame down.
constexpr int kOpenBusyMs = 2000;

// Files SQLite keeps beside the database; they belong to it and move with it when it is set
// aside (a stale journal or WAL left beside a fresh database would be replayed into it).
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

void WriteToStderr(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

std::string Utf8(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string Quote(const fs::path& p) { return "\"" + Utf8(p) + "\""; }
std::string QuoteKey(std::string_view key) { return "\"" + std::string(key) + "\""; }

fs::path WithSuffix(fs::path p, const std::string& suffix) {
    p += suffix;
    return p;
}

// True when something (even a dangling link) is at `p`, or when that cannot be told.
bool Occupied(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    return !(st.type() == fs::file_type::not_found);
}

std::string LocalTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// True when the file at `p` can be read, is not empty, and does not begin as every SQLite
// database does. Such a file is set aside before SQLite sees it: SQLite would first open, and
// rewrite, a -shm file lying beside it.
bool HasForeignHeader(const fs::path& p) {
    static const char magic[16] = "SQLite format 3";  // with its terminating NUL: 16 bytes
    char head[sizeof magic] = {};
    std::ifstream in(p, std::ios::binary);
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    return got > 0 && (got < std::streamsize(sizeof magic) || std::memcmp(head, magic, sizeof magic) != 0);
}

// Content damage (set the file aside) versus a disk or permission problem (keep the file, run
// from memory). Only the former may move the player's file away.
bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Another connection holds a lock the operation needs.
bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " [SQLite " + std::to_string(rc) + "]";
}

// A one-shot statement, finalized on scope exit.
class Query {
public:
    Query(sqlite3* db, const char* sql) : db_(db) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // SQLITE_ROW, SQLITE_DONE or an error code (also a failed prepare).
    int Step() {
        if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW) rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    // Runs to the end; returns SQLITE_DONE or the error.
    int Run() {
        int rc;
        while ((rc = Step()) == SQLITE_ROW) {
        }
        return rc;
    }
    std::string Text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : "";
    }
    sqlite3_stmt* get() const { return stmt_; }
    std::string Error() const { return ErrorText(db_, rc_); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

std::string ColumnForm(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER: return "the integer " + std::to_string(sqlite3_column_int64(s, col));
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
    }
}

// Percent-encodes a path for a file: URI (needed for the immutable=1 parameter).
std::string FileUri(const fs::path& p, const char* params) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : Utf8(p)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + params;
}

}  // namespace

Store::Store() : diag_(WriteToStderr) {}

Store::Store(const fs::path& dataDir, Diagnostic diag)
    : diag_(diag ? std::move(diag) : Diagnostic(WriteToStderr)), path_(dataDir / "progress.db") {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        DiskFailed("cannot create the folder " + Quote(dataDir) + " (" + ec.message() + ")");
        return;
    }
    std::string reason;
    // A second instance setting the file up at the same moment: try again for a bounded time.
    const auto openUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBusyMs);
    OpenResult result;
    while ((result = OpenDatabase(reason)) == OpenResult::Contended && std::chrono::steady_clock::now() < openUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (result == OpenResult::Contended) result = OpenResult::DiskFailed;
    if (result == OpenResult::Damaged) {
        if (!SetAside(reason)) return;
        result = OpenDatabase(reason);
        if (result != OpenResult::Ok) {
            DiskFailed("cannot create a fresh " + Quote(path_) + " (" + reason + ")");
            return;
        }
    }
    if (result == OpenResult::DiskFailed) {
        const ReadOnlyLoad load = nodes_.empty() ? LoadReadOnly() : ReadOnlyLoad::Current;
        const size_t n = nodes_.size();
        std::string read;
        if (n > 0) {
            read = "; the " + std::to_string(n) + (n == 1 ? " saved value in it was read" : " saved values in it were read");
            if (load == ReadOnlyLoad::MayBeOlder)
                read += " as of its last checkpoint: its newer writes (in the -wal file) could not be read, so what"
                        " is shown may be older than what was last saved";
        }
        DiskFailed("cannot open " + Quote(path_) + " for writing (" + reason + ")" + read);
    }
}

Store::~Store() {
    CommitAtQuit();
    CloseDatabase();
}

void Store::CommitAtQuit() {
    if (db_ && !pending_.empty()) {
        // The last chance to save: wait out another process's lock for a bounded time.
        sqlite3_busy_timeout(db_, static_cast<int>(kQuitLockWait.count()));
        std::string error;
        const int rc = WritePending(error);
        if (rc == SQLITE_DONE) {
            if (commitFailing_) diag_("store: " + Quote(path_) + " could be written again at quit; progress is saved");
        } else {
            ReportUnsaved(IsBusy(rc) ? "it stayed locked by another process for " +
                                           std::to_string(kQuitLockWait.count() / 1000) + " s"
                                     : error);
        }
        sqlite3_busy_timeout(db_, 0);
    }
}

Store::OpenResult Store::OpenDatabase(std::string& reason) {
    std::error_code ec;
    const fs::file_type type = fs::status(path_, ec).type();
    if (!ec && type != fs::file_type::not_found && type != fs::file_type::regular) {
        reason = "not a regular file";  // a folder, say: it can never be opened as a database
        return OpenResult::Damaged;
    }
    if (HasForeignHeader(path_)) {
        reason = "not an SQLite database";
        return OpenResult::Damaged;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(Utf8(path_).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code, std::string why) {
        reason = std::move(why);
        // A damaged file is set aside exactly as found: closing must not checkpoint its WAL
        // into it or delete the WAL.
        if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        // Two instances setting up one new file can meet a lock the busy handler does not wait
        // for (it would deadlock), or a journal the other has just deleted.
        if (IsBusy(code) || code == SQLITE_IOERR_DELETE_NOENT) return OpenResult::Contended;
        return IsDamage(code) ? OpenResult::Damaged : OpenResult::DiskFailed;
    };
    if (rc != SQLITE_OK) return fail(rc, ErrorText(db, rc));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kOpenBusyMs);

    // The checks only read, so a file that fails them is set aside with its bytes unchanged.
    {
        Query check(db, "PRAGMA quick_check");
        rc = check.Step();
        if (rc != SQLITE_ROW) return fail(rc, check.Error());
        std::string first = check.Text(0);
        if (first != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + first);
        rc = check.Run();
        if (rc != SQLITE_DONE) return fail(rc, check.Error());
    }
    bool haveTable = false;
    {
        // The table's shape: these columns in this order, the key being the primary key.
        static const char* const expected[] = {"key", "type", "ivalue", "svalue"};
        Query info(db, "SELECT name, pk FROM pragma_table_info('kv') ORDER BY cid");
        std::string columns;
        bool right = true;
        size_t n = 0;
        while ((rc = info.Step()) == SQLITE_ROW) {
            const std::string name = info.Text(0);
            const bool pk = sqlite3_column_int(info.get(), 1) != 0;
            if (n) columns += ", ";
            columns += name;
            right = right && n < 4 && name == expected[n] && pk == (n == 0);
            ++n;
        }
        if (rc != SQLITE_DONE) return fail(rc, info.Error());
        haveTable = n > 0;
        if (haveTable && (!right || n != 4))
            return fail(SQLITE_CORRUPT, "table kv has columns (" + columns +
                                            ") instead of (key primary key, type, ivalue, svalue)");
    }

    // Durability: synchronous=FULL. In WAL mode it syncs the WAL at every commit, so a commit
    // that returned survives a power loss as well as a crash. NORMAL would skip that sync and
    // could, on power loss, drop the last commits (never corrupt the file): diamonds already
    // spent and shown, a colour already bought. The sync costs from a fraction of a
    // millisecond to a few on slow flash, and only in frames that changed a value: the game
    // writes at moments such as a button press or the end of a run, not every frame, and
    // rewriting a value a key already holds commits nothing.
    // A process crash loses nothing in either mode: a finished commit is in the OS's cache.
    // IF NOT EXISTS: another instance started at the same moment may have created the table
    // since the shape check above.
    const char* setup = haveTable ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                  : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL,"
                                    " type INTEGER NOT NULL, ivalue INTEGER, svalue TEXT);";
    char* err = nullptr;
    rc = sqlite3_exec(db, setup, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string why = (err ? err : sqlite3_errstr(rc)) + std::string(" [SQLite ") + std::to_string(rc) + "]";
        sqlite3_free(err);
        return fail(rc, why);
    }

    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"BEGIN IMMEDIATE", &begin_},
        {"INSERT INTO kv(key, type, ivalue, svalue) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key) DO UPDATE"
         " SET type = excluded.type, ivalue = excluded.ivalue, svalue = excluded.svalue",
         &upsert_},
        {"COMMIT", &commit_},
    };
    for (const auto& [sql, stmt] : statements) {
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) {
            std::string why = ErrorText(db, rc);
            FinalizeStatements();
            // A table that passed the shape check but takes no upsert (a view named kv).
            return fail((rc & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : rc, why);
        }
    }

    ClearValues();
    rc = LoadRows(db);
    if (rc != SQLITE_DONE) {
        std::string why = ErrorText(nullptr, rc);
        ClearValues();
        FinalizeStatements();
        return fail(rc, why);
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        // SQLite fell back to reading a file this process may not write (owned by another
        // user, say). The saved values stay loaded; nothing can be saved.
        FinalizeStatements();
        sqlite3_close_v2(db);
        reason = "the file is read-only";
        return OpenResult::DiskFailed;
    }
    sqlite3_busy_timeout(db, 0);
    db_ = db;
    return OpenResult::Ok;
}

int Store::LoadRows(sqlite3* db) {
    Query rows(db, "SELECT key, type, ivalue, svalue FROM kv");
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        if (sqlite3_column_type(s, 0) == SQLITE_NULL) {
            diag_("store: skipped a saved value with no key in " + Quote(path_) + "; the row is kept in the file");
            continue;
        }
        std::string key = rows.Text(0);
        const bool typeIsInt = sqlite3_column_type(s, 1) == SQLITE_INTEGER;
        const sqlite3_int64 type = typeIsInt ? sqlite3_column_int64(s, 1) : 0;
        Entry entry;
        std::string problem;
        if (type == kTypeInt) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (sqlite3_column_type(s, 2) != SQLITE_INTEGER)
                problem = "it is an int but its value is " + ColumnForm(s, 2);
            else if (v < INT_MIN || v > INT_MAX)
                problem = "it is an int out of the 32-bit range (" + std::to_string(v) + ")";
            entry.intValue = static_cast<int>(v);
        } else if (type == kTypeString) {
            if (sqlite3_column_type(s, 3) != SQLITE_TEXT)
                problem = "it is a string but its value is " + ColumnForm(s, 3);
            entry.isString = true;
            entry.stringValue = rows.Text(3);
        } else {
            problem = "its type is " + ColumnForm(s, 1) + ", neither 1 (int) nor 2 (string)";
        }
        if (!problem.empty()) {
            diag_("store: skipped the saved value of key " + QuoteKey(key) + " in " + Quote(path_) + ": " + problem +
                  "; the row is kept in the file until the key is written again");
            continue;
        }
        Node* node = Find(key);  // a text key and a blob key of the same bytes are two rows: the later wins
        (node ? *node : Insert(key)).entry = std::move(entry);
    }
    return rc;
}

// Reads what the file holds when it cannot be opened for writing (a read-only folder), so the
// player still sees the saved progress. A read-only WAL database needs its -shm file or a
// folder in which to create it. Failing that, a WAL left by a crash is read from a private
// copy of the file and its WAL; failing that too, the file is read as immutable, which sees the
// state of its last checkpoint (all of it after a normal close, which folds the WAL into the
// file, but not the writes a crash left in the WAL).
Store::ReadOnlyLoad Store::LoadReadOnly() {
    if (!fs::is_regular_file(path_)) return ReadOnlyLoad::None;
    if (LoadFromUri(FileUri(path_, "mode=ro"), SQLITE_OPEN_READONLY)) return ReadOnlyLoad::Current;
    std::error_code ec;
    const uintmax_t walBytes = fs::file_size(WithSuffix(path_, "-wal"), ec);
    const bool walPending = !ec && walBytes > 0;
    if (walPending && LoadFromCopy()) return ReadOnlyLoad::Current;
    if (LoadFromUri(FileUri(path_, "immutable=1"), SQLITE_OPEN_READONLY))
        return walPending ? ReadOnlyLoad::MayBeOlder : ReadOnlyLoad::Current;
    return ReadOnlyLoad::None;
}

// Opens, checks and loads every row; on failure nothing stays loaded.
bool Store::LoadFromUri(const std::string& uri, int flags) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    if (ok) {
        Query check(db, "PRAGMA quick_check");
        ok = check.Step() == SQLITE_ROW && check.Text(0) == "ok";
    }
    ok = ok && LoadRows(db) == SQLITE_DONE;
    sqlite3_close_v2(db);
    if (!ok) ClearValues();
    return ok;
}

// Copies the file and its WAL into a fresh folder of this process's own under the system's
// temporary folder and reads the copy, where SQLite may replay the WAL. The copy is removed.
bool Store::LoadFromCopy() {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return false;
    fs::path copy;
    for (int n = 0;; ++n) {
        if (n == 100) return false;
        copy = tmp / ("hookrun-save-" + LocalTimestamp() + "-" + std::to_string(std::random_device{}()) + "-" + std::to_string(n));
        if (fs::create_directory(copy, ec)) break;  // false when the name is taken: try another
        if (ec) return false;
    }
    fs::permissions(copy, fs::perms::owner_all, ec);
    bool ok = !ec;
    const fs::path db = copy / "progress.db";
    ok = ok && fs::copy_file(path_, db, ec) && fs::copy_file(WithSuffix(path_, "-wal"), WithSuffix(db, "-wal"), ec);
    ok = ok && LoadFromUri(FileUri(db, "mode=rw"), SQLITE_OPEN_READWRITE);
    fs::remove_all(copy, ec);
    return ok;
}

bool Store::SetAside(const std::string& reason) {
    const std::string base = ".damaged-" + LocalTimestamp();
    fs::path aside;
    // A counter keeps an earlier set-aside file (same second) from being replaced.
    for (int n = 1;; ++n) {
        if (n > 1000) {
            DiskFailed(Quote(path_) + " is damaged (" + reason + ") and no free name was found to set it aside");
            return false;
        }
        aside = WithSuffix(path_, n == 1 ? base : base + "-" + std::to_string(n));
        bool taken = Occupied(aside);
        for (const char* c : kCompanions) taken = taken || Occupied(WithSuffix(aside, c));
        if (!taken) break;
    }
    std::error_code ec;
    fs::rename(path_, aside, ec);
    for (const char* c : kCompanions) {
        if (ec) break;
        if (Occupied(WithSuffix(path_, c))) fs::rename(WithSuffix(path_, c), WithSuffix(aside, c), ec);
    }
    if (ec) {
        // Also when only a companion could not be moved: a fresh database must not start beside
        // the old one's WAL or journal.
        DiskFailed(Quote(path_) + " is damaged (" + reason + ") and could not be set aside as " + Quote(aside) +
                   " (" + ec.message() + ")");
        return false;
    }
    diag_("store: " + Quote(path_) + " is damaged (" + reason + "); it was set aside as " + Quote(aside) +
          " and the game goes on with an empty save");
    return true;
}

void Store::FinalizeStatements() {
    for (sqlite3_stmt** s : {&begin_, &upsert_, &commit_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

void Store::CloseDatabase() {
    FinalizeStatements();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// The database could not be opened: from here on the store is memory only. Values stay
// readable and writable.
void Store::DiskFailed(const std::string& what) {
    CloseDatabase();
    openFailed_ = true;
    for (Node* node : pending_) node->entry.pending = false;
    pending_.clear();
    diag_("store: " + what + "; progress is kept in memory only and will not be saved");
}

// A commit failed on the disk (full, say). Its changes stay pending; no commit is tried before
// the back-off has passed, so a failing write (or a slow failing sync) is not paid for in every
// frame that changes a value.
void Store::CommitFailed(const std::string& error) {
    retryDelay_ = commitFailing_ ? std::min(2 * retryDelay_, kLongestRetry) : kFirstRetry;
    retryAt_ = std::chrono::steady_clock::now() + retryDelay_;
    if (!commitFailing_)
        diag_("store: cannot write " + Quote(path_) + " (" + error + "); progress is not being saved for now; saving"
              " is tried again, at least every " + std::to_string(kLongestRetry.count() / 1000) + " s");
    commitFailing_ = true;
}

// Says which changed keys never reached the disk (at quit).
void Store::ReportUnsaved(const std::string& why) {
    constexpr size_t kListed = 20;
    std::string keys;
    for (size_t i = 0; i < pending_.size() && i < kListed; ++i) keys += (i ? ", " : "") + QuoteKey(pending_[i]->key);
    if (pending_.size() > kListed) keys += " and " + std::to_string(pending_.size() - kListed) + " more";
    const size_t n = pending_.size();
    diag_("store: " + std::to_string(n) + (n == 1 ? " changed value was" : " changed values were") +
          " not saved to " + Quote(path_) + " at quit (" + why + "); lost: " + keys);
}

bool Store::savesFailing() const {
    if (openFailed_ || commitFailing_) return true;
    return lockedSince_ && !pending_.empty() && std::chrono::steady_clock::now() - *lockedSince_ >= kLockedTooLong;
}

Store::Node* Store::Find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const size_t hash = std::hash<std::string_view>{}(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.node) return nullptr;
        if (slot.hash == hash && slot.node->key == key) return slot.node;
    }
}

// `key` must be absent.
Store::Node& Store::Insert(std::string_view key) {
    if (2 * (nodes_.size() + 1) > slots_.size()) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, 2 * old.size()), Slot{});
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.node) continue;
            size_t i = s.hash & mask;
            while (slots_[i].node) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    Node& node = nodes_.emplace_back(Node{std::string(key), Entry{}});
    const size_t hash = std::hash<std::string_view>{}(key);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].node) i = (i + 1) & mask;
    slots_[i] = Slot{hash, &node};
    return node;
}

void Store::ClearValues() {
    slots_.clear();
    nodes_.clear();
    pending_.clear();
}

void Store::MarkPending(Node& node) {
    if (db_ && !node.entry.pending) {
        node.entry.pending = true;
        pending_.push_back(&node);
    }
}

void Store::ReportMismatch(std::string_view key, const Entry& entry, bool wantedString) const {
    if (entry.mismatchReported) return;
    entry.mismatchReported = true;
    diag_("store: key " + QuoteKey(key) + " holds " + (entry.isString ? "a string" : "an int") + " but was read as " +
          (wantedString ? "a string; reading \"\"" : "an int; reading 0"));
}

int Store::GetInt(std::string_view key) const { return GetInt(key, 0); }

int Store::GetInt(std::string_view key, int fallback) const {
    const Node* node = Find(key);
    if (!node) return fallback;
    if (node->entry.isString) {
        ReportMismatch(key, node->entry, false);
        return fallback;
    }
    return node->entry.intValue;
}

std::string Store::GetString(std::string_view key) const { return std::string(PeekString(key)); }

std::string_view Store::PeekString(std::string_view key) const {
    const Node* node = Find(key);
    if (!node) return {};
    if (!node->entry.isString) {
        ReportMismatch(key, node->entry, true);
        return {};
    }
    return node->entry.stringValue;
}

void Store::SetInt(std::string_view key, int value) {
    Node* node = Find(key);
    if (!node) {
        node = &Insert(key);
    } else if (!node->entry.isString && node->entry.intValue == value) {
        return;  // unchanged: nothing to commit
    }
    Entry& e = node->entry;
    if (e.isString) {
        e.isString = false;
        e.stringValue = std::string();
        e.mismatchReported = false;
    }
    e.intValue = value;
    MarkPending(*node);
}

void Store::SetString(std::string_view key, std::string_view value) {
    Node* node = Find(key);
    if (!node) {
        node = &Insert(key);
        node->entry.isString = true;
    } else if (node->entry.isString && node->entry.stringValue == value) {
        return;  // unchanged: nothing to commit
    }
    Entry& e = node->entry;
    if (!e.isString) {
        e.isString = true;
        e.intValue = 0;
        e.mismatchReported = false;
    }
    e.stringValue.assign(value);
    MarkPending(*node);
}

void Store::Commit() {
    if (pending_.empty() || !db_) return;
    const auto now = std::chrono::steady_clock::now();
    if (commitFailing_ && now < retryAt_) return;
    std::string error;
    const int rc = WritePending(error);
    if (rc == SQLITE_DONE) {
        if (commitFailing_) diag_("store: " + Quote(path_) + " can be written again; progress is saved");
        commitFailing_ = false;
        lockedSince_.reset();
        return;
    }
    if (IsBusy(rc)) {
        // Another process is writing the same file; the changes stay pending for the next frame.
        if (!lockedSince_) lockedSince_ = now;
        if (!busyReported_) {
            busyReported_ = true;
            diag_("store: " + Quote(path_) + " is locked by another process (" + error +
                  "); saving is retried every frame");
        }
        return;
    }
    lockedSince_.reset();
    CommitFailed(error);
}

// One transaction of every pending change; SQLITE_DONE when it committed (and nothing is
// pending any more), else the error, with the transaction rolled back and everything pending.
int Store::WritePending(std::string& error) {
    auto step = [&](sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) error = ErrorText(db_, rc);
        sqlite3_reset(s);
        return rc;
    };
    int rc = step(begin_);
    for (size_t i = 0; rc == SQLITE_DONE && i < pending_.size(); ++i) {
        const auto& [key, e] = *pending_[i];
        // Text is bound with its length: keys and values may hold any bytes, NUL included.
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 2, e.isString ? kTypeString : kTypeInt);
        if (e.isString) {
            sqlite3_bind_null(upsert_, 3);
            sqlite3_bind_text(upsert_, 4, e.stringValue.data(), static_cast<int>(e.stringValue.size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_int(upsert_, 3, e.intValue);
            sqlite3_bind_null(upsert_, 4);
        }
        rc = step(upsert_);
    }
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) rc = step(commit_);
    if (rc == SQLITE_DONE) {
        for (Node* node : pending_) node->entry.pending = false;
        pending_.clear();
        return rc;
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

std::vector<std::pair<std::string, Store::Value>> Store::Snapshot() const {
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(nodes_.size());
    for (const auto& [key, e] : nodes_)
        out.push_back({key, Value{e.isString, e.intValue, e.stringValue}});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace eng
