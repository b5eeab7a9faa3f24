// Committing the store's pending changes: one transaction per frame, the back-off after a
// commit that failed on the disk, the per-frame commit that never waits for a lock and the
// quit commit that waits a bounded time, and whether progress is reaching the file.
#include <sqlite3.h>

#include "engine/store/store.h"

namespace eng {

using sqlitefile::Quote;

Store::~Store() {
    CommitAtQuit();
    CloseDatabase();
}

int Store::WaitWhileBusy(void* store, int) {
    auto& s = *static_cast<Store*>(store);
    if (s.clock_.now() >= s.busyUntil_) return 0;
    s.clock_.wait(std::chrono::milliseconds(5));
    return 1;
}

void Store::Commit() {
    if (pending_.empty()) return;
    const auto now = clock_.now();
    if (!commitBackoff_.Due(now)) return;
    if (!db_) {
        if (!reopenable_) return;
        if (!Reopen()) {
            if (reopenable_) commitBackoff_.Failed(now);
            return;
        }
    }
    std::string error;
    const int rc = WritePending(error);
    if (rc == SQLITE_DONE) {
        if (commitBackoff_.failing()) diag_("store: " + Quote(path_) + " can be written again; progress is saved");
        commitBackoff_.Succeeded();
        lockedSince_.reset();
        return;
    }
    if (sqlitefile::IsBusy(rc)) {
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

void Store::CommitAtQuit() {
    if (!db_ && reopenable_ && !pending_.empty() && !Reopen()) {
        if (reopenable_) ReportUnsaved("the save could not be opened");
        return;
    }
    if (db_ && !pending_.empty()) {
        // The last chance to save: wait out another process's lock for a bounded time.
        WaitForLocksUntil(clock_.now() + kQuitLockWait);
        std::string error;
        const int rc = WritePending(error);
        if (rc == SQLITE_DONE) {
            if (commitBackoff_.failing())
                diag_("store: " + Quote(path_) + " could be written again at quit; progress is saved");
        } else {
            ReportUnsaved(sqlitefile::IsBusy(rc) ? "it stayed locked by another process for " +
                                                       std::to_string(kQuitLockWait.count() / 1000) + " s"
                                                 : error);
        }
        WaitForLocksUntil(std::chrono::steady_clock::time_point::min());
    }
}

// One transaction of every pending change; SQLITE_DONE when it committed (and nothing is
// pending any more), else the error, with the transaction rolled back and everything pending.
int Store::WritePending(std::string& error) {
    auto step = [&](sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) error = sqlitefile::ErrorText(db_, rc);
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
        for (Node* node : pending_) node->second.pending = false;
        pending_.clear();
        return rc;
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

// A commit failed on the disk (full, say). Its changes stay pending; no commit is tried before
// the back-off has passed.
void Store::CommitFailed(const std::string& error) {
    if (!commitBackoff_.failing())
        diag_("store: cannot write " + Quote(path_) + " (" + error + "); progress is not being saved for now; saving"
              " is tried again, at least every " + std::to_string(kLongestRetry.count() / 1000) + " s");
    commitBackoff_.Failed(clock_.now());
}

// Says which changed keys never reached the disk (at quit).
void Store::ReportUnsaved(const std::string& why) {
    constexpr size_t kListed = 20;
    std::string keys;
    for (size_t i = 0; i < pending_.size() && i < kListed; ++i)
        keys += (i ? ", " : "") + sqlitefile::QuoteText(pending_[i]->first);
    if (pending_.size() > kListed) keys += " and " + std::to_string(pending_.size() - kListed) + " more";
    const size_t n = pending_.size();
    diag_("store: " + std::to_string(n) + (n == 1 ? " changed value was" : " changed values were") +
          " not saved to " + Quote(path_) + " at quit (" + why + "); lost: " + keys);
}

bool Store::savesFailing() const {
    if (openFailed_ || commitBackoff_.failing()) return true;
    return lockedSince_ && !pending_.empty() && clock_.now() - *lockedSince_ >= kLockedTooLong;
}

}  // namespace eng
