// The persistent key/value store: every value the game keeps beyond one run.
//
// Reads and writes act on an in-memory table, so a read never touches the disk and a write is
// seen by every later read at once. Commit() (once per frame, at quit and at app pause) writes
// the keys changed since the previous Commit() to dataDir/"progress.db" (SQLite, WAL mode; the
// web build's SQLite has no WAL and keeps the rollback journal) in one transaction, so a crash or
// power loss keeps or drops a frame's writes together.
//
// One running game per data folder: the store holds an advisory lock on dataDir/"save.lock"
// while it may write. A second game on the same folder (another process) reads the save as it
// stands and keeps its own changes in memory, never writing, so no game commits a purse it
// read before the other changed it.
//
// Nothing here throws or stops the game: a damaged database is set aside and replaced by an
// empty one, a folder that cannot be opened leaves the game running from memory, and a commit
// that fails (a full disk) keeps its changes and is tried again later, less often the longer it
// keeps failing, so a freed disk saves again. A save that could not be opened at launch is
// opened again with the same back-off, when what the game read is what the file holds (it was
// read whole, or there was none), and the changes made meanwhile are then saved. Each such event is told once through the
// Diagnostic sink; savesFailing() tells whether progress is reaching the disk now.
//
// Not thread-safe: the frame loop's thread owns the store.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/store/sqlite_file.h"

namespace eng {

class Store {
public:
    // Diagnostics (damaged file set aside, read-only disk, type mismatch) go through this sink,
    // one line each; the default writes to stderr. They are not the game's debug log.
    using Diagnostic = std::function<void(const std::string&)>;
    // The time the back-off and the lock waits are measured by, and the wait itself.
    using Clock = sqlitefile::Clock;

    Store();  // memory only, never persists
    // Opens or creates dataDir/"progress.db", creating dataDir if missing.
    explicit Store(const std::filesystem::path& dataDir, Diagnostic diag = {}, Clock clock = {});
    ~Store();  // CommitAtQuit(), then closes

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A key holds one type at a time. Reading it as the other type gives the default (0 or "")
    // and is reported once per key; writing it as the other type replaces it: the new type wins.
    int GetInt(std::string_view key) const;  // absent → 0
    // A setting with a default of its own: absent, or held as a string → fallback.
    int GetInt(std::string_view key, int fallback) const;
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key) const;  // absent → ""
    // GetString without the copy, for a value read every frame whatever its size; valid until
    // the next write to the store.
    std::string_view PeekString(std::string_view key) const;
    void SetString(std::string_view key, std::string_view value);

    // Writes every key changed since the last Commit() in one transaction. Costs nothing when
    // nothing changed. Called at the end of every frame, at quit and at app pause. A commit that
    // finds the lock taken leaves the changes for the next call; one that failed otherwise
    // leaves them for a retry after a back-off (kFirstRetry, doubling up to kLongestRetry).
    void Commit();

    // The last commit, at quit: like Commit(), but it ignores the back-off and waits up to
    // kQuitLockWait for another process's lock; then it says which changed keys were not saved.
    void CommitAtQuit();

    // The last commit's wait for another process's lock, and the back-off after a failed commit.
    static constexpr std::chrono::milliseconds kQuitLockWait{3000};
    static constexpr std::chrono::milliseconds kFirstRetry = sqlitefile::Backoff::kFirst;
    static constexpr std::chrono::milliseconds kLongestRetry = sqlitefile::Backoff::kLongest;
    // A lock held this long by another process counts as saving failing (see savesFailing).
    static constexpr std::chrono::milliseconds kLockedTooLong{5000};

    // False for a memory-only store, or when the database could not be opened.
    bool persistent() const { return db_ != nullptr; }
    // True while progress meant for a folder is not reaching it: the database could not be
    // opened, the last commit failed, or another process has kept it locked for
    // kLockedTooLong. False for a memory-only store made without a folder.
    bool savesFailing() const;
    // dataDir/"progress.db" (also when it could not be used); empty for a memory-only store.
    const std::filesystem::path& databasePath() const { return path_; }

    struct Value {
        bool isString;
        int intValue;             // 0 when isString
        std::string stringValue;  // empty when !isString
    };
    // Every stored key, sorted by key (for the runner's JSON dump).
    std::vector<std::pair<std::string, Value>> Snapshot() const;

    // Moves on with every change of what the reads answer (a write that changes a value, a load
    // from the file, a clear), and no two stores of the process ever show the same one: a reader
    // that keeps a value with the version it read it at may use it while version() is unchanged.
    uint64_t version() const { return version_; }

private:
    // Values of the type column. 0 is not used, so a zeroed or NULL column never reads as a type.
    static constexpr int kTypeInt = 1;
    static constexpr int kTypeString = 2;

    struct Entry {  // the value of the type not held stays 0 or ""
        bool isString = false;
        bool pending = false;  // changed since the last Commit(), listed in pending_
        mutable bool mismatchReported = false;
        int intValue = 0;
        std::string stringValue;
    };
    // Looks a std::string_view key up without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Table = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
    using Node = Table::value_type;  // its address stays put while the table grows
    // Contended: another instance was creating or opening the file at the same moment.
    enum class OpenResult { Ok, Damaged, DiskFailed, Contended };

    // store_open.cpp
    // Without `load` the values in memory are kept and the file's rows are not read.
    OpenResult OpenDatabase(std::string& reason, bool load = true);
    bool SetAside(const std::string& reason);
    enum class ReadOnlyLoad { None, Current, MayBeOlder };
    ReadOnlyLoad LoadReadOnly();
    std::string ReadSummary(ReadOnlyLoad load) const;
    bool LoadFromUri(const std::string& uri, int flags);
    bool LoadFromCopy();
    int LoadRows(sqlite3* db);  // SQLITE_DONE or the error that stopped it
    void FinalizeStatements();
    void CloseDatabase();
    void DiskFailed(const std::string& what, bool retry);
    bool KnowsWhatTheFileHolds(ReadOnlyLoad load) const;
    bool Reopen();
    std::string LookAtFile() const;
    // store_commit.cpp
    int WritePending(std::string& error);
    void CommitFailed(const std::string& error);
    void ReportUnsaved(const std::string& why);
    // SQLite's busy handler: waits (by clock_) until busyUntil_, then gives up.
    static int WaitWhileBusy(void* store, int attempts);
    void WaitForLocksUntil(std::chrono::steady_clock::time_point until) { busyUntil_ = until; }
    // store_index.cpp
    static void WriteToStderr(const std::string& line);
    Node* Find(std::string_view key);  // null when absent
    const Node* Find(std::string_view key) const;
    Node& Insert(std::string_view key);      // `key` must be absent
    void ClearValues();
    void MarkPending(Node& node);
    void ReportMismatch(std::string_view key, const Entry& entry, bool wantedString) const;

    static uint64_t NextVersion();  // process-wide, so a new store never repeats an old one's
    void Changed() { version_ = NextVersion(); }

    Table values_;
    uint64_t version_ = NextVersion();
    std::vector<Node*> pending_;  // changed since the last Commit(), in the order first changed

    Diagnostic diag_;
    Clock clock_;
    std::filesystem::path path_;
    std::shared_ptr<sqlitefile::FolderLock> folderLock_;  // held while this game may write the folder
    sqlite3* db_ = nullptr;  // null: memory only
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    // Per-frame commits never wait for a lock; opening and the quit commit wait until this.
    std::chrono::steady_clock::time_point busyUntil_ = std::chrono::steady_clock::time_point::min();
    bool busyReported_ = false;
    bool openFailed_ = false;  // a folder was given but its database could not be opened
    bool reopenable_ = false;  // ... and opening is tried again; changes meanwhile stay pending
    std::string unlockedLook_;  // LookAtFile() while the folder's lock could not be taken
    // A failed commit (not a taken lock) or open: no commit is tried before the back-off has passed.
    sqlitefile::Backoff commitBackoff_;
    std::optional<std::chrono::steady_clock::time_point> lockedSince_;  // commits finding the lock taken
};

}  // namespace eng
