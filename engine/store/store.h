// The persistent key/value store: every value the game keeps beyond one run.
//
// Reads and writes act on an in-memory table, so a read never touches the disk and a write is
// seen by every later read at once. Commit() (once per frame, at quit and at app pause) writes
// the keys changed since the previous Commit() to dataDir/"progress.db" (SQLite, WAL mode) in
// one transaction, so a crash or power loss keeps or drops a frame's writes together.
//
// Nothing here throws or stops the game: a damaged database is set aside and replaced by an
// empty one, a folder that cannot be opened leaves the game running from memory, and a commit
// that fails (a full disk) keeps its changes and is tried again later, less often the longer it
// keeps failing, so a freed disk saves again. Each such event is told once through the
// Diagnostic sink; savesFailing() tells whether progress is reaching the disk now.
//
// Not thread-safe: the frame loop's thread owns the store.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Store {
public:
    // Diagnostics (damaged file set aside, read-only disk, type mismatch) go through this sink,
    // one line each; the default writes to stderr. They are not the game's debug log.
    using Diagnostic = std::function<void(const std::string&)>;

    Store();  // memory only, never persists
    // Opens or creates dataDir/"progress.db", creating dataDir if missing.
    explicit Store(const std::filesystem::path& dataDir, Diagnostic diag = {});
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
    static constexpr std::chrono::milliseconds kFirstRetry{250};
    static constexpr std::chrono::milliseconds kLongestRetry{16000};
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

private:
    struct Entry {  // the value of the type not held stays 0 or ""
        bool isString = false;
        bool pending = false;  // changed since the last Commit(), listed in pending_
        mutable bool mismatchReported = false;
        int intValue = 0;
        std::string stringValue;
    };
    struct Node {
        std::string key;
        Entry entry;
    };
    // Index over nodes_: open addressing in a power-of-two table at most half full, probed
    // linearly. The full hash is compared before the key, so a lookup compares one key. A
    // std::string_view key is looked up without building a std::string.
    struct Slot {
        size_t hash = 0;
        Node* node = nullptr;  // null: empty
    };
    // Contended: another instance was creating or opening the file at the same moment.
    enum class OpenResult { Ok, Damaged, DiskFailed, Contended };

    OpenResult OpenDatabase(std::string& reason);
    bool SetAside(const std::string& reason);
    enum class ReadOnlyLoad { None, Current, MayBeOlder };
    ReadOnlyLoad LoadReadOnly();
    bool LoadFromUri(const std::string& uri, int flags);
    bool LoadFromCopy();
    int WritePending(std::string& error);
    int LoadRows(sqlite3* db);  // SQLITE_DONE or the error that stopped it
    void FinalizeStatements();
    void CloseDatabase();
    void DiskFailed(const std::string& what);
    void CommitFailed(const std::string& error);
    void ReportUnsaved(const std::string& why);
    Node* Find(std::string_view key) const;  // null when absent
    Node& Insert(std::string_view key);
    void ClearValues();
    void MarkPending(Node& node);
    void ReportMismatch(std::string_view key, const Entry& entry, bool wantedString) const;

    std::deque<Node> nodes_;  // in insertion order; addresses stable, keys never erased
    std::vector<Slot> slots_;
    std::vector<Node*> pending_;  // changed since the last Commit()

    Diagnostic diag_;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;  // null: memory only
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    bool busyReported_ = false;
    bool openFailed_ = false;  // a folder was given but its database could not be opened
    // A failed commit (not a taken lock): no commit is tried before retryAt_.
    bool commitFailing_ = false;
    std::chrono::steady_clock::time_point retryAt_{};
    std::chrono::milliseconds retryDelay_{0};
    std::optional<std::chrono::steady_clock::time_point> lockedSince_;  // commits finding the lock taken
};

}  // namespace eng
