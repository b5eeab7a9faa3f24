// What the progress store and the game-services stand-in share about keeping an SQLite
// database in the player's data folder: telling damage from a disk problem, setting a damaged
// file aside with its companion files, prepared statements, quoting for messages, the back-off
// after a failed write, an injectable clock, and the lock that lets one running game at a time
// write a folder.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace eng::sqlitefile {

// Files SQLite keeps beside a database. They belong to it and move with it when it is set
// aside: a stale journal or WAL left beside a fresh database would be replayed into it.
inline constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// How many names (stamp, stamp-2 … stamp-1000) a set-aside file may take in one second.
inline constexpr int kSetAsideNames = 1000;

std::string Utf8(const std::filesystem::path& p);
std::string Quote(const std::filesystem::path& p);  // the path in double quotes, for messages
std::string QuoteText(std::string_view text);
std::filesystem::path WithSuffix(std::filesystem::path p, std::string_view suffix);
// True when something (even a dangling link) is at `p`, or when that cannot be told.
bool Occupied(const std::filesystem::path& p);
std::string LocalTimestamp(std::time_t t);  // YYYYMMDD-HHMMSS, local time

// True when the file at `p` can be read, is not empty, and does not begin as every SQLite
// database does. Such a file is set aside before SQLite sees it: SQLite would first open, and
// rewrite, a -shm file lying beside it.
bool HasForeignHeader(const std::filesystem::path& p);
// Content damage (set the file aside) versus a disk or permission problem (keep the file).
// Only the former may move the player's file away.
bool IsDamage(int rc);
// Another connection holds a lock the operation needs.
bool IsBusy(int rc);
std::string ErrorText(sqlite3* db, int rc);  // SQLite's message and the code
// A file: URI of `p`, percent-encoded, with the query `params` (mode=ro, immutable=1).
std::string FileUri(const std::filesystem::path& p, const char* params);

// Renames a damaged `path` and its companions to path.damaged-<stamp of `when`>, or -2 … -1000
// when that name (or one of its companions) is taken. Never replaces a file: with every name
// taken it moves nothing and fails. On failure `error` says why; `aside` is the name tried.
struct SetAsideResult {
    bool ok = false;
    std::filesystem::path aside;
    std::string error;
};
SetAsideResult SetAside(const std::filesystem::path& path, std::time_t when);

// A prepared statement, finalized on scope exit. Values are bound, never spliced into the SQL;
// text is bound and read with its length, so it may hold any bytes, NUL included.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);  // a null db gives a statement that fails
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, std::string_view text);
    Statement& Bind(int i, int64_t v);
    Statement& Bind(int i, double v);
    // SQLITE_ROW, SQLITE_DONE or an error code (also a failed prepare); after DONE or an error
    // it stays there.
    int Step();
    int Finish();  // runs to the end: SQLITE_DONE or the error
    bool Row();   // Step() gave a row
    bool Done();  // Finish() reached the end
    std::string Text(int col) const;
    int64_t Int(int col) const;
    bool IsNull(int col) const;
    sqlite3_stmt* get() const { return stmt_; }
    std::string Error() const { return ErrorText(db_, rc_); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// Monotonic time and a way to wait; tests pass their own so that nothing sleeps. An empty
// member falls back to the system's.
struct Clock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> wait;
};
Clock SystemClockFilledIn(Clock c);

// The pause after a failed write before the next try: kFirst, doubling up to kLongest, so a
// failing write (or a slow failing sync) is not paid for in every frame, and a freed disk is
// written again within kLongest.
class Backoff {
public:
    static constexpr std::chrono::milliseconds kFirst{250};
    static constexpr std::chrono::milliseconds kLongest{16000};

    bool failing() const { return failing_; }
    bool Due(std::chrono::steady_clock::time_point now) const { return !failing_ || now >= retryAt_; }
    void Failed(std::chrono::steady_clock::time_point now);
    void Succeeded() { failing_ = false; }

private:
    bool failing_ = false;
    std::chrono::steady_clock::time_point retryAt_{};
    std::chrono::milliseconds delay_{0};
};

// One running game per data folder: an advisory lock (flock) on the file kFileName in it,
// held for the session and released by the system when the process ends, a crash included.
// Every user of one folder in this process shares the one lock.
class FolderLock {
public:
    static constexpr const char* kFileName = "save.lock";
    enum class State {
        Held,         // this process may write the folder
        Taken,        // another running process holds it
        Unavailable,  // the lock file could not be made or opened (read-only folder, full disk)
    };
    // Null unless Held; `error` tells why otherwise.
    static std::shared_ptr<FolderLock> Acquire(const std::filesystem::path& dir, State& state, std::string& error);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace eng::sqlitefile
