// Opening the progress store's database and repairing what can be: creating it, checking a
// file found there (a damaged one is set aside and replaced), loading its rows, and reading a
// save that cannot be written (a read-only folder) so the player still sees the progress.
#include <sqlite3.h>

#include <climits>
#include <random>
#include <system_error>

#include "engine/store/store.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using sqlitefile::ErrorText;
using sqlitefile::FileUri;
using sqlitefile::IsBusy;
using sqlitefile::IsDamage;
using sqlitefile::Quote;
using sqlitefile::QuoteText;
using sqlitefile::WithSuffix;
using Query = sqlitefile::Statement;

// Milliseconds to wait for another process's lock while opening (a second instance that is
// closing, or one creating the file at the same moment). Per-frame commits never wait: a commit
// that finds the lock taken is retried next frame, so a busy database cannot slow a frame down.
constexpr std::chrono::milliseconds kOpenBusy{2000};

std::string ColumnForm(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER: return "the integer " + std::to_string(sqlite3_column_int64(s, col));
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
    }
}

}  // namespace

Store::Store(const fs::path& dataDir, Diagnostic diag, Clock clock)
    : diag_(diag ? std::move(diag) : Diagnostic(WriteToStderr)),
      clock_(sqlitefile::SystemClockFilledIn(std::move(clock))),
      path_(dataDir / "progress.db") {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        DiskFailed("cannot create the folder " + Quote(dataDir) + " (" + ec.message() + ")", true);
        return;
    }
    // One running game per folder. Each game holds the values in memory and commits the keys it
    // changed, so two games writing one file would each overwrite the other's purse with a
    // value read earlier: diamonds made or lost. The second game shows the save as it is and
    // keeps its own changes in memory, behind the notice that progress is not being saved.
    sqlitefile::FolderLock::State lockState;
    std::string lockError;
    folderLock_ = sqlitefile::FolderLock::Acquire(dataDir, lockState, lockError);
    if (lockState != sqlitefile::FolderLock::State::Held) {
        const ReadOnlyLoad load = LoadReadOnly();
        if (lockState == sqlitefile::FolderLock::State::Taken)
            DiskFailed("another game is running on the save folder " + Quote(dataDir) +
                       " and saves there; this game shows the progress saved in it" + ReadSummary(load), false);
        else
            DiskFailed("cannot open " + Quote(path_) + " for writing (" + lockError + ")" + ReadSummary(load),
                       KnowsWhatTheFileHolds(load));
        unlockedLook_ = LookAtFile();
        return;
    }
    std::string reason;
    // A second instance setting the file up at the same moment: try again for a bounded time.
    const auto openUntil = clock_.now() + kOpenBusy;
    OpenResult result;
    while ((result = OpenDatabase(reason)) == OpenResult::Contended && clock_.now() < openUntil)
        clock_.wait(std::chrono::milliseconds(10));
    if (result == OpenResult::Contended) result = OpenResult::DiskFailed;
    if (result == OpenResult::Damaged) {
        if (!SetAside(reason)) return;
        result = OpenDatabase(reason);
        if (result != OpenResult::Ok) {
            DiskFailed("cannot create a fresh " + Quote(path_) + " (" + reason + ")", true);
            return;
        }
    }
    if (result == OpenResult::DiskFailed) {
        const ReadOnlyLoad load = values_.empty() ? LoadReadOnly() : ReadOnlyLoad::Current;
        DiskFailed("cannot open " + Quote(path_) + " for writing (" + reason + ")" + ReadSummary(load),
                   KnowsWhatTheFileHolds(load));
    }
}

// What a read-only load found, for the message that says the save cannot be written.
std::string Store::ReadSummary(ReadOnlyLoad load) const {
    const size_t n = values_.size();
    if (n == 0) return {};
    std::string read = "; the " + std::to_string(n) + (n == 1 ? " saved value in it was read" : " saved values in it were read");
    if (load == ReadOnlyLoad::MayBeOlder)
        read += " as of its last checkpoint: its newer writes (in the -wal file) could not be read, so what"
                " is shown may be older than what was last saved";
    return read;
}

Store::OpenResult Store::OpenDatabase(std::string& reason, bool load) {
    std::error_code ec;
    const fs::file_type type = fs::status(path_, ec).type();
    if (!ec && type != fs::file_type::not_found && type != fs::file_type::regular) {
        reason = "not a regular file";  // a folder, say: it can never be opened as a database
        return OpenResult::Damaged;
    }
    if (sqlitefile::HasForeignHeader(path_)) {
        reason = "not an SQLite database";
        return OpenResult::Damaged;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(sqlitefile::Utf8(path_).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
    sqlite3_busy_handler(db, WaitWhileBusy, this);
    WaitForLocksUntil(clock_.now() + kOpenBusy);

    // The checks only read, so a file that fails them is set aside with its bytes unchanged.
    {
        Query check(db, "PRAGMA quick_check");
        rc = check.Step();
        if (rc != SQLITE_ROW) return fail(rc, check.Error());
        std::string first = check.Text(0);
        if (first != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + first);
        rc = check.Finish();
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

    if (load) ClearValues();
    rc = load ? LoadRows(db) : SQLITE_DONE;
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
    WaitForLocksUntil(std::chrono::steady_clock::time_point::min());  // frames never wait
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
            diag_("store: skipped the saved value of key " + QuoteText(key) + " in " + Quote(path_) + ": " + problem +
                  "; the row is kept in the file until the key is written again");
            continue;
        }
        Node* node = Find(key);  // a text key and a blob key of the same bytes are two rows: the later wins
        (node ? *node : Insert(key)).second = std::move(entry);
        Changed();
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
    std::error_code ec;
    if (!fs::is_regular_file(path_, ec)) return ReadOnlyLoad::None;  // also when it cannot be looked at
    if (LoadFromUri(FileUri(path_, "mode=ro"), SQLITE_OPEN_READONLY)) return ReadOnlyLoad::Current;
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
        copy = tmp / ("hookrun-save-" + sqlitefile::LocalTimestamp(std::time(nullptr)) + "-" +
                      std::to_string(std::random_device{}()) + "-" + std::to_string(n));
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
    const sqlitefile::SetAsideResult r = sqlitefile::SetAside(path_, std::time(nullptr));
    if (!r.ok) {
        DiskFailed(Quote(path_) + " is damaged (" + reason + ") and " + r.error, false);
        return false;
    }
    diag_("store: " + Quote(path_) + " is damaged (" + reason + "); it was set aside as " + Quote(r.aside) +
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

// The database could not be opened: values stay readable and writable in memory. With
// `retry`, what changes is kept pending and opening is tried again after the back-off of a
// failed commit (a full disk at launch saves once space returns); without, the store is memory
// only for the rest of the session.
void Store::DiskFailed(const std::string& what, bool retry) {
    CloseDatabase();
    openFailed_ = true;
    reopenable_ = retry;
    if (retry) {
        commitBackoff_.Failed(clock_.now());
        diag_("store: " + what + "; progress is kept in memory for now; opening the save is tried again, at least every " +
              std::to_string(kLongestRetry.count() / 1000) + " s");
        return;
    }
    for (Node* node : pending_) node->second.pending = false;
    pending_.clear();
    diag_("store: " + what + "; progress is kept in memory only and will not be saved");
}

// Whether the values in memory are what the file holds (it was read whole, or there is none or
// an empty one, as a failed first open leaves), so that a later open may write the changes over it.
bool Store::KnowsWhatTheFileHolds(ReadOnlyLoad load) const {
    std::error_code ec;
    return load == ReadOnlyLoad::Current || !sqlitefile::Occupied(path_) || fs::file_size(path_, ec) == 0;
}

// The size and time of change of the database and its WAL: whether anyone wrote them between two looks.
std::string Store::LookAtFile() const {
    std::string look;
    for (const char* suffix : {"", "-wal"}) {
        const fs::path p = WithSuffix(path_, suffix);
        std::error_code ec;
        const auto size = fs::file_size(p, ec);
        const auto when = fs::last_write_time(p, ec);
        look += ec ? "-|" : std::to_string(size) + "@" + std::to_string(static_cast<long long>(when.time_since_epoch().count())) + "|";
    }
    return look;
}

// Opens the database that could not be opened before, keeping the values in memory (the
// changes made meanwhile are pending); true when the store can write again.
bool Store::Reopen() {
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    if (ec) return false;
    if (!folderLock_) {
        sqlitefile::FolderLock::State state;
        std::string error;
        folderLock_ = sqlitefile::FolderLock::Acquire(path_.parent_path(), state, error);
        if (state == sqlitefile::FolderLock::State::Taken) {
            reopenable_ = false;
            for (Node* node : pending_) node->second.pending = false;
            pending_.clear();
            diag_("store: another game now runs on the save folder " + Quote(path_.parent_path()) +
                  "; progress is kept in memory only and will not be saved");
            return false;
        }
        if (!folderLock_) {
            unlockedLook_ = LookAtFile();  // changed by this attempt, perhaps
            return false;
        }
        if (unlockedLook_ != LookAtFile()) {
            // Without the lock another game may have saved since this one read the file: its
            // values would be overwritten by changes made to older ones.
            reopenable_ = false;
            for (Node* node : pending_) node->second.pending = false;
            pending_.clear();
            diag_("store: " + Quote(path_) + " was changed by another game while this one could not lock it;"
                  " progress is kept in memory only and will not be saved");
            return false;
        }
    }
    std::string reason;
    OpenResult result = OpenDatabase(reason, false);
    if (result == OpenResult::Damaged) {
        // What lies there is not the save this game read (that was none, or read whole), so it
        // is set aside as any damaged file, and the changes go into a fresh one.
        const sqlitefile::SetAsideResult r = sqlitefile::SetAside(path_, std::time(nullptr));
        if (!r.ok) return false;
        diag_("store: " + Quote(path_) + " is damaged (" + reason + "); it was set aside as " + Quote(r.aside));
        result = OpenDatabase(reason, false);
    }
    if (result != OpenResult::Ok) return false;
    openFailed_ = false;
    reopenable_ = false;
    return true;
}

}  // namespace eng
