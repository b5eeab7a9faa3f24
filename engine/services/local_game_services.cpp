/*
 * Implements the game-services platform on the device itself: reports go to an SQLite database and
 * two screens show them over the game. The constructor opens the file, or a database in memory
 * when that fails. Reports are accepted after Initialize, Activate and a sign-in in Online mode.
 * Send writes an accepted report at once or queues it in unsent_, and OnInputPhase retries that
 * queue when it is due, then runs the completions. The screens read through Scores and UnlockedAt,
 * which also look in the queue, so a waiting report already shows.
 */
#include "engine/services/local_game_services.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <system_error>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/store/sqlite_file.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using sqlitefile::Quote;
using sqlitefile::Statement;

// IF NOT EXISTS lets the same text set up a new file and complete one that lacks a table. Scores
// get a row per report; achievements have one row per identifier, and the primary key is what the
// ON CONFLICT clause in Write relies on.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores(leaderboard TEXT NOT NULL, score INTEGER NOT NULL,"
    " reported_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS achievements(achievement TEXT PRIMARY KEY NOT NULL, progress REAL NOT NULL,"
    " unlocked_at INTEGER, reported_at INTEGER NOT NULL);";

// The columns each table must have, in order; a file with other shapes is not ours.
struct TableShape {
    const char* table;
    std::vector<const char*> columns;
};
// Must change together with kSchema. If a column were added there alone, the next start would find
// a table that differs from this list and set the player's file aside.
const TableShape kShapes[] = {
    {"scores", {"leaderboard", "score", "reported_at"}},
    {"achievements", {"achievement", "progress", "unlocked_at", "reported_at"}},
};

int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The formatted text must fit in 40 bytes with its terminator, since strftime leaves the buffer
// unspecified otherwise; the longest format used here gives 16 characters for a four-digit year.
std::string LocalTime(int64_t seconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace

// The match is exact and case-sensitive; any other text gives nullopt, so the caller decides what
// an unknown mode means.
std::optional<LocalGameServices::Mode> ParseServicesMode(std::string_view text) {
    if (text == "online") return LocalGameServices::Mode::Online;
    if (text == "offline") return LocalGameServices::Mode::Offline;
    return std::nullopt;
}

LocalGameServices::LocalGameServices(Mode mode, Catalogue catalogue, fs::path dataDir, WallClock clock,
                                     sqlitefile::Clock timing)
    : mode_(mode),
      catalogue_(std::move(catalogue)),
      clock_(clock ? std::move(clock) : WallClock(SystemNow)),
      timing_(sqlitefile::SystemClockFilledIn(std::move(timing))) {
    // An empty dataDir leaves path_ empty, which skips Open and goes straight to the database in
    // memory.
    if (!dataDir.empty()) path_ = dataDir / kDatabaseName;
    if (!path_.empty() && Open()) {
        persistent_ = true;
        return;
    }
    // Memory only: the same tables, gone at exit.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // SQLite can hand back a handle even when opening fails, so it is closed before db_ is
    // cleared. A null db_ then makes Send queue the reports instead of writing them.
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK || !Exec(kSchema)) {
        Log::Diagnostic("services: the records of the game services cannot be kept in this session");
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

LocalGameServices::~LocalGameServices() {
    *alive_ = false;
    // There is no later frame to retry in, so the last attempt ignores the backoff. It has to come
    // before the database is closed, as does the message below, which reads the connection's last
    // error.
    RetryUnsent(true);
    if (!unsent_.empty())
        Log::Diagnostic("services: " + std::to_string(unsent_.size()) +
                        (unsent_.size() == 1 ? " report was" : " reports were") + " not written to " + Quote(path_) +
                        " at quit (" + (db_ ? sqlite3_errmsg(db_) : "no database") + ") and are lost");
    sqlite3_close_v2(db_);
}

// The error text is freed unread; callers that report a failure take it from sqlite3_errmsg
// instead.
bool LocalGameServices::Exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

// Opens or creates the database. A file that is not an SQLite database of this shape is set
// aside (renamed, never deleted) and a fresh one takes its place; a folder that cannot be
// written leaves the stand-in in memory.
bool LocalGameServices::Open() {
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    sqlitefile::FolderLock::State lockState;
    std::string lockError;
    // Taken before the file is opened, checked or renamed, and held in a member so that the lock
    // lasts beyond this call.
    folderLock_ = sqlitefile::FolderLock::Acquire(path_.parent_path(), lockState, lockError);
    if (!folderLock_) {
        Log::Diagnostic("services: " + Quote(path_) + " is not written (" + lockError +
                        "); the records of this session are kept in memory only");
        return false;
    }
    // Two passes: the first may find an unusable file and set it aside, the second then creates a
    // fresh one. If the second is set aside too, the loop ends and Open returns false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if (fs::exists(path_, ec) && !fs::is_regular_file(path_, ec)) {
            if (!SetAside("not a regular file")) return false;
            continue;
        }
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            Log::Diagnostic("services: cannot open " + Quote(path_) + " (" + sqlite3_errmsg(db_) +
                            "); the records of this session are kept in memory only");
            return false;
        }
        // Wait up to 1000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 1000);
        std::string damage;
        {
            // SQLite opens a file without reading it, so one that is no database at all is first
            // noticed here, as a failed row. A sound database answers with the single row "ok".
            Statement check(db_, "PRAGMA quick_check");
            if (!check.Row())
                damage = sqlite3_errmsg(db_);
            else if (check.Text(0) != "ok")
                damage = "integrity check: " + check.Text(0);
        }
        for (const TableShape& shape : kShapes) {
            if (!damage.empty()) break;
            Statement info(db_, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
            info.Bind(1, std::string_view(shape.table));
            std::vector<std::string> found;
            while (info.Row()) found.push_back(info.Text(0));
            if (found.empty()) continue;  // created below
            bool same = found.size() == shape.columns.size();
            // The size test above comes first, so the index stays within both lists; comparing a
            // std::string with a char pointer compares the text.
            for (size_t i = 0; same && i < found.size(); ++i) same = found[i] == shape.columns[i];
            if (!same) damage = std::string("table ") + shape.table + " has other columns";
        }
        if (!damage.empty()) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            if (!SetAside(damage)) return false;
            continue;
        }
        // The synchronous setting belongs to the connection, not the file, so it is made at each
        // opening. FULL makes SQLite sync to disk at the critical moments of a commit.
        if (!Exec("PRAGMA synchronous=FULL;") || !Exec(kSchema)) {
            Log::Diagnostic("services: cannot set up " + Quote(path_) + " (" + sqlite3_errmsg(db_) +
                            "); the records of this session are kept in memory only");
            return false;
        }
        return true;
    }
    return false;
}

// True means the path is free for a new file and Open may go on. The caller closes the connection
// first, so that the file is not renamed under an open handle.
bool LocalGameServices::SetAside(const std::string& reason) {
    const sqlitefile::SetAsideResult r = sqlitefile::SetAside(path_, std::time(nullptr));
    if (!r.ok) {
        Log::Diagnostic("services: " + Quote(path_) + " is damaged (" + reason + ") and " + r.error +
                        "; the records of this session are kept in memory only");
        return false;
    }
    Log::Diagnostic("services: " + Quote(path_) + " is damaged (" + reason + "); it was set aside as " +
                    Quote(r.aside) + " and the game services start with no records");
    return true;
}

bool LocalGameServices::Knows(std::string_view id, bool leaderboard) const {
    if (leaderboard) {
        for (const auto& b : catalogue_.leaderboards)
            if (b.id == id) return true;
    } else {
        for (const auto& a : catalogue_.achievements)
            if (a.id == id) return true;
    }
    return false;
}

// The operation's name is part of the key, so each kind of call made too early is told once, not
// just the first of them all.
bool LocalGameServices::Ready(const char* operation) const {
    if (initialized_ && active()) return true;
    Log::DiagnosticOnce(std::string("services-not-ready:") + operation,
                        std::string("services: ") + operation + " before the platform was initialised and activated");
    return false;
}

// --- operations ------------------------------------------------------------------------------

void LocalGameServices::Initialize(const ClientConfiguration&) { initialized_ = true; }

// A sign-in lasts: no method here clears signedIn_, so a later attempt also reports true. Each
// call is counted, including those refused for being offline or not ready.
void LocalGameServices::Authenticate(Completion done) {
    ++signInAttempts_;
    if (Ready("sign-in") && mode_ == Mode::Online) signedIn_ = true;
    Complete(std::move(done), signedIn_);
}

// The callback's flag means the report was accepted, not that it is on disk: a report that Send
// had to queue still answers true. A refused one gets its callback as well, with false.
void LocalGameServices::ReportScore(int64_t score, std::string_view leaderboardId, Completion done) {
    const bool ok = Ready("a score report") && signedIn_ && Knows(leaderboardId, true);
    if (ok) Send(Report{true, std::string(leaderboardId), score, 0.0, clock_()});
    Complete(std::move(done), ok);
}

void LocalGameServices::ReportProgress(std::string_view achievementId, double percent, Completion done) {
    // NaN, infinities and negative values are refused, while values above 100 are accepted and cut
    // down: 250 is stored as 100.
    const bool ok = Ready("an achievement report") && signedIn_ && Knows(achievementId, false) &&
                    std::isfinite(percent) && percent >= 0.0;
    if (ok) Send(Report{false, std::string(achievementId), 0, std::min(percent, 100.0), clock_()});
    Complete(std::move(done), ok);
}

// For an achievement stored at 100 with unlock time 500, a report of 40 at time 900 leaves
// progress at 100 and the unlock time at 500; just reported_at moves to 900. Scores are inserted
// as they come, so writing the same report twice would list it twice.
bool LocalGameServices::Write(const Report& r) {
    if (r.isScore) {
        Statement insert(db_, "INSERT INTO scores(leaderboard, score, reported_at) VALUES(?1, ?2, ?3)");
        return insert.Bind(1, r.id).Bind(2, r.score).Bind(3, r.at).Done();
    }
    // Progress never goes back; the unlock time is that of the first report at 100 %.
    Statement upsert(db_,
                     "INSERT INTO achievements(achievement, progress, unlocked_at, reported_at)"
                     " VALUES(?1, ?2, CASE WHEN ?2 >= 100.0 THEN ?3 END, ?3)"
                     " ON CONFLICT(achievement) DO UPDATE SET progress = max(progress, excluded.progress),"
                     " unlocked_at = coalesce(unlocked_at, excluded.unlocked_at), reported_at = excluded.reported_at");
    return upsert.Bind(1, r.id).Bind(2, r.progress).Bind(3, r.at).Done();
}

// Reports are written in the order made: one that arrives while others wait joins them.
void LocalGameServices::Send(Report r) {
    if (unsent_.empty() && db_ && Write(r)) return;
    unsent_.push_back(std::move(r));
    // Only the report that starts the queue logs and starts the backoff. Later ones join quietly,
    // so frequent reports do not keep pushing the next attempt away.
    if (unsent_.size() == 1) {
        Log::Diagnostic("services: cannot write a report to " + Quote(path_) + " (" +
                        (db_ ? sqlite3_errmsg(db_) : "no database") + "); it is kept and written again, at least every " +
                        std::to_string(sqlitefile::Backoff::kLongest.count() / 1000) + " s");
        writeBackoff_.Failed(timing_.now());
    }
}

// Writes the whole queue in one transaction, because RetryUnsent clears or keeps it as a whole: a
// half-written queue would insert its scores again next time. IMMEDIATE takes the write lock at
// the start, so a busy database fails before any row is written.
bool LocalGameServices::WriteUnsent() {
    if (!db_ || !Exec("BEGIN IMMEDIATE")) return false;
    for (const Report& r : unsent_) {
        if (!Write(r)) {
            Exec("ROLLBACK");
            return false;
        }
    }
    if (Exec("COMMIT")) return true;
    // A failed COMMIT, for instance on a busy database, can leave the transaction open. Autocommit
    // is off in that case, and without the rollback the next BEGIN would fail.
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    return false;
}

void LocalGameServices::RetryUnsent(bool ignoreBackoff) {
    if (unsent_.empty()) return;
    const auto now = timing_.now();
    if (!ignoreBackoff && !writeBackoff_.Due(now)) return;
    if (!WriteUnsent()) {
        writeBackoff_.Failed(now);
        return;
    }
    Log::Diagnostic("services: " + Quote(path_) + " can be written again; " + std::to_string(unsent_.size()) +
                    (unsent_.size() == 1 ? " kept report was" : " kept reports were") + " written");
    // Cleared after the message, which still needs the count.
    unsent_.clear();
    writeBackoff_.Succeeded();
}

// Best score first, and the earlier report first among equals. With 120 at time 10 and 90 at time
// 5 stored, and 120 at time 8 waiting, the result is 120 at 8, 120 at 10, 90 at 5. The stable sort
// keeps stored rows ahead of waiting ones when both score and time match.
std::vector<LocalGameServices::ScoreReport> LocalGameServices::Scores(std::string_view leaderboardId) const {
    std::vector<ScoreReport> out;
    Statement q(db_, "SELECT score, reported_at FROM scores WHERE leaderboard = ?1 ORDER BY score DESC, reported_at, rowid");
    q.Bind(1, leaderboardId);
    while (q.Row()) out.push_back({q.Int(0), q.Int(1)});
    for (const Report& r : unsent_)
        if (r.isScore && r.id == leaderboardId) out.push_back({r.score, r.at});
    std::stable_sort(out.begin(), out.end(), [](const ScoreReport& a, const ScoreReport& b) {
        return a.score != b.score ? a.score > b.score : a.reportedAt < b.reportedAt;
    });
    return out;
}

std::optional<int64_t> LocalGameServices::UnlockedAt(std::string_view achievementId) const {
    Statement q(db_, "SELECT unlocked_at FROM achievements WHERE achievement = ?1");
    q.Bind(1, achievementId);
    // A row with a null time is an achievement still below 100 in the database; the queue may
    // already hold the report that unlocks it. The first such report is taken, as its time is the
    // one the upsert will keep.
    if (q.Row() && !q.IsNull(0)) return q.Int(0);
    for (const Report& r : unsent_)
        if (!r.isScore && r.id == achievementId && r.progress >= 100.0) return r.at;
    return std::nullopt;
}

// --- screens ---------------------------------------------------------------------------------

void LocalGameServices::OnInputPhase(Runtime& rt) {
    // The back button is read before the completions run, so a screen opened by a callback is not
    // closed by the same press.
    if (overlay_.open()) {
        const InputSystem* in = rt.GetSubsystem<InputSystem>();
        if (in && in->backPressed()) CloseScreen();
    }
    RetryUnsent(false);
    // The base class runs the queued completions; without this call no callback would be made.
    GameServices::OnInputPhase(rt);
}

void LocalGameServices::OnComponentRemoved(Component& c) {
    // A screen can also go away without CloseScreen, so the kind is reset here when overlay_
    // answers that the component concerned it.
    if (overlay_.Forget(c)) screen_ = ScreenKind::None;
}

void LocalGameServices::CloseScreen() {
    overlay_.Close();
    screen_ = ScreenKind::None;
}

void LocalGameServices::ShowLeaderboardUI() { ShowScreen(ScreenKind::Leaderboards); }
void LocalGameServices::ShowAchievementsUI() { ShowScreen(ScreenKind::Achievements); }

// Being signed out does not stop the screen from opening; it shows a notice instead. The content
// is built once from the records of that moment, so reports made while it is open appear the next
// time it is opened.
void LocalGameServices::ShowScreen(ScreenKind kind) {
    const bool boards = kind == ScreenKind::Leaderboards;
    Runtime* rt = Runtime::Current();
    if (!rt || !Ready(boards ? "the leaderboards screen" : "the achievements screen")) return;
    GameObject& panel = OpenScreen(*rt, kind, boards ? "Leaderboards" : "Achievements");
    if (!signedIn_)
        BuildNotSignedIn(*rt, panel);
    else if (boards)
        BuildLeaderboards(*rt, panel);
    else
        BuildAchievements(*rt, panel);
}

namespace {
// Panel layout, reference pixels from the panel's top-left (panel.svg is 900×1500).
constexpr float kPanelW = 900.f, kPanelH = 1500.f;
constexpr float kInnerW = 760.f;       // content width inside the 60+ px insets
constexpr float kBoardTop = 280.f;     // first leaderboard's heading
// Must exceed the 450 px height of a board's group; 500 leaves 50 px between boards and puts the
// second heading's group at 780.
constexpr float kBoardGap = 500.f;     // from one leaderboard's heading to the next
constexpr float kRowH = 50.f;
constexpr float kAchievementTop = 300.f;
constexpr float kAchievementH = 100.f;
}  // namespace

GameObject& LocalGameServices::OpenScreen(Runtime& rt, ScreenKind kind, std::string_view title) {
    using namespace overlay;
    // The palette gives the colour, but its alpha is replaced so that the game stays faintly
    // visible behind the panel.
    Color shade = catalogue_.palette.backdrop;
    shade.a = 0.88f;
    GameObject& root = overlay_.Open(rt, "GameServicesScreen", shade);
    // Set before the content is built, because BuildNotSignedIn chooses its icon by it.
    screen_ = kind;
    GameObject& panel = AddImage(rt, root, "Panel", {540.f, 960.f, kPanelW, kPanelH}, "panel").gameObject();
    AddText(rt, panel, "Title", {kPanelW / 2, 130.f, kInnerW, 110.f}, title, 88);
    AddText(rt, panel, "Player", {kPanelW / 2, 210.f, kInnerW, 50.f},
            signedIn_ ? std::string("Signed in as ") + kPlayerName : "Not signed in", 36, catalogue_.palette.secondary);
    // The button's callback may outlive this object. It holds a weak pointer to the flag and
    // touches this only while the flag exists and is true; the destructor sets it to false first.
    std::weak_ptr<bool> alive = alive_;
    AddCloseButton(rt, panel, "ButtonCloseServices", {kPanelW / 2, 1380.f, 140.f, 140.f}, [this, alive] {
        if (auto a = alive.lock(); a && *a) CloseScreen();
    });
    return panel;
}

void LocalGameServices::BuildLeaderboards(Runtime& rt, GameObject& panel) {
    using namespace overlay;
    float top = kBoardTop;
    int n = 0;
    for (const Leaderboard& board : catalogue_.leaderboards) {
        // Rectangles are given by centre and size: for top 280 the centre is 505 and the group
        // covers 280 to 730. The contents are placed from the group's own top-left.
        GameObject& g = AddGroup(rt, panel, "Board" + std::to_string(++n), {kPanelW / 2, top + 225.f, kInnerW, 450.f});
        AddText(rt, g, "Heading", {kInnerW / 2, 35.f, kInnerW, 60.f}, board.title, 48, catalogue_.palette.heading,
                TextAnchor::MiddleLeft);
        const std::vector<ScoreReport> scores = Scores(board.id);
        if (scores.empty())
            AddText(rt, g, "Empty", {kInnerW / 2, 100.f, kInnerW, kRowH}, "No scores yet", 36, catalogue_.palette.muted,
                    TextAnchor::MiddleLeft);
        // Scores returns the full list; the cut to kRowsPerBoard is made here. Rows are 50 px
        // apart from y 100, the place of the empty notice, so the third row is at 200.
        for (size_t i = 0; i < scores.size() && i < static_cast<size_t>(kRowsPerBoard); ++i) {
            const float y = 100.f + static_cast<float>(i) * kRowH;
            GameObject& row = AddGroup(rt, g, "Row" + std::to_string(i + 1), {kInnerW / 2, y, kInnerW, kRowH});
            const Color c = i == 0 ? catalogue_.palette.figure : catalogue_.palette.text;
            AddText(rt, row, "Rank", {40.f, kRowH / 2, 80.f, kRowH}, std::to_string(i + 1) + ".", 36, catalogue_.palette.secondary,
                    TextAnchor::MiddleLeft);
            AddText(rt, row, "Score", {230.f, kRowH / 2, 300.f, kRowH}, std::to_string(scores[i].score), 40, c,
                    TextAnchor::MiddleLeft);
            // Centred at 560 and 400 wide, the date ends at 760, the right edge of the content. It
            // shares 20 px with the score's box, but the two are aligned to opposite sides.
            AddText(rt, row, "Date", {560.f, kRowH / 2, 400.f, kRowH}, LocalTime(scores[i].reportedAt, "%Y-%m-%d %H:%M"),
                    32, catalogue_.palette.secondary, TextAnchor::MiddleRight);
        }
        top += kBoardGap;
    }
}

void LocalGameServices::BuildAchievements(Runtime& rt, GameObject& panel) {
    using namespace overlay;
    int n = 0;
    for (const Achievement& a : catalogue_.achievements) {
        // Uses n before the next line increases it, so the first row is at y 300 yet named
        // Achievement1.
        const float y = kAchievementTop + static_cast<float>(n) * kAchievementH;
        GameObject& row = AddGroup(rt, panel, "Achievement" + std::to_string(++n), {kPanelW / 2, y, kInnerW, kAchievementH});
        // Whether there is an unlock time decides the icon, colours and text of the row; partial
        // progress, such as 60, shows simply as locked.
        const std::optional<int64_t> at = UnlockedAt(a.id);
        AddImage(rt, row, "Icon", {40.f, kAchievementH / 2, 70.f, 70.f}, at ? "check" : "lock",
                 at ? catalogue_.palette.text : catalogue_.palette.muted);
        AddText(rt, row, "Name", {300.f, kAchievementH / 2, 400.f, kAchievementH}, a.name, 44,
                at ? catalogue_.palette.text : catalogue_.palette.secondary, TextAnchor::MiddleLeft);
        AddText(rt, row, "State", {590.f, kAchievementH / 2, 340.f, kAchievementH},
                at ? "Unlocked " + LocalTime(*at, "%Y-%m-%d") : std::string("Locked"), 30,
                at ? catalogue_.palette.success : catalogue_.palette.muted, TextAnchor::MiddleRight)
            .wrap = false;
    }
}

void LocalGameServices::BuildNotSignedIn(Runtime& rt, GameObject& panel) {
    using namespace overlay;
    AddImage(rt, panel, "Icon", {kPanelW / 2, 430.f, 200.f, 200.f},
             screen_ == ScreenKind::Leaderboards ? "icon_trophy" : "icon_medal", catalogue_.palette.muted);
    AddText(rt, panel, "NotSignedIn", {kPanelW / 2, 620.f, kInnerW, 120.f}, "You are not signed in", 60);
    // Offline mode gets its own wording because signing in cannot succeed there, so asking the
    // player to sign in would lead nowhere.
    AddText(rt, panel, "Offline", {kPanelW / 2, 780.f, kInnerW, 200.f},
            mode_ == Mode::Offline ? "The game services are offline. Your records stay saved in the game."
                                   : "Sign in to see your scores and achievements. Your records stay saved in the game.",
            40, catalogue_.palette.secondary);
}

}  // namespace eng
