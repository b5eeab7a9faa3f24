/*
 * Helpers around an SQLite file on disk: they classify a file or a result code, move a bad
 * database aside, run single statements, space out retries and lock a folder. The classifiers
 * change nothing; moving files is left to SetAside, so the caller decides between the two. A
 * Statement keeps a failed prepare or step as its result, so a chain of calls can be checked once
 * at the end. Folder locks are shared through one process-wide map keyed by path.
 */
#include "engine/store/sqlite_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <thread>

namespace eng::sqlitefile {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string QuoteText(std::string_view text) {
    std::string q = "\"";  // (built with += : "\"" + string trips a false -Wrestrict in GCC 12)
    q += text;
    q += '"';
    return q;
}

std::string Quote(const fs::path& p) { return QuoteText(Utf8(p)); }

fs::path WithSuffix(fs::path p, std::string_view suffix) {
    p += suffix;
    return p;
}

// symlink_status does not follow links, so a dangling one counts. On an error other than a missing
// file the type is none, which also reads as occupied.
bool Occupied(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    return st.type() != fs::file_type::not_found;
}

std::string LocalTimestamp(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool HasForeignHeader(const fs::path& p) {
    static const char magic[16] = "SQLite format 3";  // with its terminating NUL: 16 bytes
    char head[sizeof magic] = {};
    std::ifstream in(p, std::ios::binary);
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    // A missing, unreadable or empty file gives 0 bytes and is not foreign; a 5-byte file is,
    // being too short for the header.
    return got > 0 && (got < std::streamsize(sizeof magic) || std::memcmp(head, magic, sizeof magic) != 0);
}

bool IsDamage(int rc) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " [SQLite " + std::to_string(rc) + "]";
}

std::string FileUri(const fs::path& p, const char* params) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // The bytes must be unsigned: a negative char would index outside hex. A space (0x20) becomes
    // %20.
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

SetAsideResult SetAside(const fs::path& path, std::time_t when) {
    SetAsideResult r;
    const std::string base = ".damaged-" + LocalTimestamp(when);
    // A counter keeps an earlier set-aside file (same second) from being replaced.
    bool found = false;
    // The first try has no number, the second ends in -2. A name counts as free only if its
    // companion names are free too, because a POSIX rename silently replaces its target.
    for (int n = 1; n <= kSetAsideNames && !found; ++n) {
        r.aside = WithSuffix(path, n == 1 ? base : base + "-" + std::to_string(n));
        found = !Occupied(r.aside);
        for (const char* c : kCompanions) found = found && !Occupied(WithSuffix(r.aside, c));
    }
    if (!found) {
        r.error = "no free name was found to set it aside";
        return r;
    }
    std::error_code ec;
    fs::rename(path, r.aside, ec);
    for (const char* c : kCompanions) {
        if (ec) break;
        if (Occupied(WithSuffix(path, c))) fs::rename(WithSuffix(path, c), WithSuffix(r.aside, c), ec);
    }
    if (ec) {
        // Also when only a companion could not be moved: a fresh database must not start beside
        // the old one's WAL or journal.
        r.error = "could not be set aside as " + Quote(r.aside) + " (" + ec.message() + ")";
        return r;
    }
    r.ok = true;
    return r;
}

// With a null db the code stays SQLITE_MISUSE, so every Bind is skipped and Step returns that code
// without touching the null statement.
Statement::Statement(sqlite3* db, const char* sql) : db_(db), rc_(SQLITE_MISUSE) {
    if (db) rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before Step.
    // Parameters count from 1, and once Step has run a Bind has no effect.
    if (rc_ == SQLITE_OK) sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::Bind(int i, int64_t v) {
    if (rc_ == SQLITE_OK) sqlite3_bind_int64(stmt_, i, v);
    return *this;
}

Statement& Statement::Bind(int i, double v) {
    if (rc_ == SQLITE_OK) sqlite3_bind_double(stmt_, i, v);
    return *this;
}

int Statement::Step() {
    // Stepping a finished statement again could restart it and repeat its write, so DONE and
    // errors are final here.
    if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW) rc_ = sqlite3_step(stmt_);
    return rc_;
}

int Statement::Finish() {
    int rc;
    while ((rc = Step()) == SQLITE_ROW) {
    }
    return rc;
}

bool Statement::Row() { return Step() == SQLITE_ROW; }
bool Statement::Done() { return Finish() == SQLITE_DONE; }

std::string Statement::Text(int col) const {
    // The text is fetched before its byte count, because the fetch may convert the value and
    // change its length. NULL gives an empty string; IsNull tells the two apart.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
}

int64_t Statement::Int(int col) const { return sqlite3_column_int64(stmt_, col); }
bool Statement::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

Clock SystemClockFilledIn(Clock c) {
    if (!c.now) c.now = [] { return std::chrono::steady_clock::now(); };
    if (!c.wait) c.wait = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    return c;
}

void Backoff::Failed(std::chrono::steady_clock::time_point now) {
    // Failures in a row wait 250, 500, 1000 ms and so on, reaching 16000 at the seventh and
    // staying there. Succeeded clears only the flag, which is enough to make the next failure
    // start at kFirst.
    delay_ = failing_ ? std::min(2 * delay_, kLongest) : kFirst;
    retryAt_ = now + delay_;
    failing_ = true;
}

namespace {

// The locks this process holds, by folder. The process id tells a forked child (which inherits
// the map but not the right to write) from the process that took the lock.
struct HeldLock {
    pid_t pid;
    std::weak_ptr<FolderLock> lock;
};
std::map<std::string, HeldLock>& HeldLocks() {
    static std::map<std::string, HeldLock> held;
    return held;
}

}  // namespace

std::shared_ptr<FolderLock> FolderLock::Acquire(const fs::path& dir, State& state, std::string& error) {
    std::error_code ec;
    // Different spellings of one folder must give one key, or the lookup below would miss a lock
    // already held.
    fs::path canonical = fs::weakly_canonical(dir, ec);
    if (ec) canonical = fs::absolute(dir, ec);
    const std::string key = Utf8(canonical);
    auto& held = HeldLocks();
    // A second open of the file would conflict with this process's own flock and look like another
    // game, so the existing lock is handed out instead.
    if (auto it = held.find(key); it != held.end() && it->second.pid == getpid()) {
        if (auto lock = it->second.lock.lock()) {
            state = State::Held;
            return lock;
        }
    }
    const fs::path file = dir / kFileName;
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a lock file left in a folder now read-only
    if (fd < 0) {
        error = "cannot make the lock file " + Quote(file) + " (" + std::strerror(errno) + ")";
        state = State::Unavailable;
        return nullptr;
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        // errno is saved first because close may overwrite it.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            state = State::Taken;
            error = "another game is running on this save folder";
        } else {
            state = State::Unavailable;
            error = "cannot lock " + Quote(file) + " (" + std::strerror(e) + ")";
        }
        return nullptr;
    }
    std::shared_ptr<FolderLock> lock(new FolderLock(fd));
    // The map holds a weak reference, so the lock ends with its last user; a later Acquire finds
    // the entry expired and replaces it.
    held[key] = HeldLock{getpid(), lock};
    state = State::Held;
    return lock;
}

// Closing drops the flock without an explicit unlock; the lock file itself stays in the folder for
// the next Acquire.
FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace eng::sqlitefile
