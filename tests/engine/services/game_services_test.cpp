// The game-services stand-in: sign-in and reports online and offline, what its database keeps
// (and how a damaged one is set aside), and the two screens.
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/local_game_services.h"
#include "../store/save_conditions.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

namespace fs = std::filesystem;
using eng::LocalGameServices;
using Mode = LocalGameServices::Mode;
using Screen = LocalGameServices::ScreenKind;

// The expected rows and dates are literals worked out from this start: a report 60 s later is
// stored as 1766491260, and one 3600 s after that as 1766494860. Changing the value means changing
// those strings as well.
constexpr int64_t kNoon = 1766491200;  // 2025-12-23 12:00:00 UTC

// Order matters here, since the screen tests find entries by position: Board1 is board-distance,
// Board2 is board-coins, and Achievement2 is ach-5.
LocalGameServices::Catalogue TestCatalogue() {
    return {{{"board-distance", "Best distance"}, {"board-coins", "Most diamonds"}},
            {{"ach-1", "Won level 1"}, {"ach-5", "Won level 5"}, {"ach-10", "Won level 10"}},
            {}};
}

fs::path FreshDir() {
    const fs::path dir = fs::temp_directory_path() /
                         ("hookrun-services-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    return dir;
}

// The rows of the database file, read with SQLite apart from the stand-in.
std::vector<std::string> Rows(const fs::path& db, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    // Read-only mode never creates a missing file. A missing file or table therefore gives no
    // rows, just as an empty table does; where the difference matters, a test selects count(*),
    // which yields "0" only if the table exists.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            h, sql,
            [](void* out, int n, char** values, char**) {
                std::string row;
                for (int i = 0; i < n; ++i) {
                    if (i) row += '|';
                    // SQLite hands a NULL column to the callback as a null pointer, which must not
                    // be appended to a string.
                    row += values[i] ? values[i] : "NULL";
                }
                static_cast<std::vector<std::string>*>(out)->push_back(row);
                // Any value but 0 would make sqlite3_exec stop after this row.
                return 0;
            },
            &rows, nullptr);
    }
    // Needed after a failed open too, because SQLite usually hands out a handle even then; closing
    // a null handle does nothing.
    sqlite3_close(h);
    return rows;
}

class GameServicesTest : public ServicesWorld {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);  // the screens show local times
        tzset();
        dir = FreshDir();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Leaves the platform linked, initialised and active, but not signed in. Both clocks are
    // lambdas that read the fixture's fields at each call, so a later change to now or steady
    // takes effect without a restart. An empty path stands for a run without a folder.
    LocalGameServices& Start(Mode mode, bool persistent = true) {
        services.emplace(mode, TestCatalogue(), persistent ? dir : fs::path(), [this] { return now; },
                         eng::sqlitefile::Clock{[this] { return steady; }, {}});
        Link(*services);
        services->Initialize(eng::ClientConfiguration::Builder().Build());
        services->Activate();
        return *services;
    }
    // Runs an operation and the frame that completes it; the completion's flag.
    template <class Op>
    std::optional<bool> Completed(Op op) {
        // Three outcomes: true and false are the flag the completion was given, while nullopt
        // means that no completion ran by the end of the frame. The lambda writes to this local,
        // so the answer has to come within the single Step below.
        std::optional<bool> result;
        op([&](bool ok) { result = ok; });
        // Tests whether the optional is filled, not the flag within it: a completion that had
        // already run with false would fail here too.
        EXPECT_FALSE(result) << "completions never run inside the call";
        Step();
        return result;
    }
    std::optional<bool> SignIn() {
        return Completed([](eng::Completion d) { eng::Social::Authenticate(std::move(d)); });
    }
    std::optional<bool> Score(int64_t s, const char* board) {
        return Completed([&](eng::Completion d) { eng::Social::ReportScore(s, board, std::move(d)); });
    }
    std::optional<bool> Progress(const char* id, double percent) {
        return Completed([&](eng::Completion d) { eng::Social::ReportProgress(id, percent, std::move(d)); });
    }
    fs::path db() const { return dir / LocalGameServices::kDatabaseName; }

    fs::path dir;
    int64_t now = kNoon;
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};  // paces the retries
    std::optional<LocalGameServices> services;
};

TEST_F(GameServicesTest, OnlineTheLocalPlayerSignsInAndEveryReportIsKeptWithItsTime) {
    LocalGameServices& s = Start(Mode::Online);
    EXPECT_EQ(SignIn(), true);
    EXPECT_EQ(Score(120, "board-distance"), true);
    // The clock moves between the reports so that each row shows which moment it was stamped with:
    // 120 gets noon, while 121, 14 and the first ach-10 report get noon plus 60 s.
    now += 60;
    EXPECT_EQ(Score(121, "board-distance"), true);
    EXPECT_EQ(Score(14, "board-coins"), true);
    EXPECT_EQ(Progress("ach-10", 100.0), true);
    now += 3600;
    EXPECT_EQ(Progress("ach-10", 100.0), true);

    EXPECT_EQ(Rows(db(), "SELECT leaderboard, score, reported_at FROM scores ORDER BY rowid"),
              (std::vector<std::string>{"board-distance|120|1766491200", "board-distance|121|1766491260",
                                        "board-coins|14|1766491260"}));
    // Two reports of one achievement make one row: the repeat moves reported_at on to noon plus
    // 3660 s and leaves unlocked_at alone. Scores, in contrast, get a row for each report.
    EXPECT_EQ(Rows(db(), "SELECT achievement, progress, unlocked_at, reported_at FROM achievements"),
              (std::vector<std::string>{"ach-10|100.0|1766491260|1766494860"}))
        << "unlocked at the first report, reported again later";
    ASSERT_EQ(s.Scores("board-distance").size(), 2u);
    EXPECT_EQ(s.Scores("board-distance")[0].score, 121) << "best first";
}

TEST_F(GameServicesTest, ReportsThatThePlatformCannotTakeFailAndStoreNothing) {
    struct Case {
        const char* what;
        Mode mode;
        bool signIn;
    };
    // Each case lacks one of the two things a report needs: offline the sign-in is tried and
    // fails, online it is never tried.
    for (const Case& c : {Case{"offline", Mode::Offline, true}, Case{"online, not signed in", Mode::Online, false}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        // The service of the previous pass goes before Start builds the next one, so neither its
        // state nor its database carries over between the cases.
        services.reset();
        Start(c.mode);
        if (c.signIn) {
            EXPECT_EQ(SignIn(), c.mode == Mode::Online);
        }
        EXPECT_EQ(Score(500, "board-distance"), false);
        EXPECT_EQ(Progress("ach-1", 100.0), false);
        EXPECT_TRUE(Rows(db(), "SELECT * FROM scores").empty());
        EXPECT_TRUE(Rows(db(), "SELECT * FROM achievements").empty());
        // Start calls Link again in the next pass, so this pass's subsystems leave the runtime
        // first. It has to happen while services still holds an object, since the optional is
        // dereferenced here.
        rt.RemoveSubsystem(&*services);
        rt.RemoveSubsystem(&input);
        rt.RemoveSubsystem(&ui);
    }
}

// A report that meets a full disk is kept, shown, and written with its own time once the disk
// has room, after the back-off of the progress store; none is lost or written twice.
TEST_F(GameServicesTest, ReportsThatCannotBeWrittenAreKeptAndWrittenLater) {
    using Backoff = eng::sqlitefile::Backoff;
    LocalGameServices& s = Start(Mode::Online);
    SignIn();
    EXPECT_EQ(Score(120, "board-distance"), true);
    {
        // The limit makes writes to the database fail until the end of this block. The 120
        // reported before it is already on disk, which gives the later checks a row that must stay
        // single.
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.ok());
        now += 60;
        // The completion says true although nothing reached the file: it means the report was
        // accepted, and unsentReports() tells how many still wait to be written.
        EXPECT_EQ(Score(130, "board-distance"), true) << "kept, not lost";
        EXPECT_EQ(Progress("ach-1", 100.0), true);
        EXPECT_EQ(s.unsentReports(), 2u);
        // Makes the first retry due. It fails as well, which doubles the next wait to 2 * kFirst,
        // the span measured further down.
        steady += Backoff::kFirst;
        Step();  // tried again: still full
        EXPECT_EQ(s.unsentReports(), 2u);
    }
    // Read from the file itself, so the kept 130 is absent here, while Scores() below merges
    // stored and kept reports.
    EXPECT_EQ(Rows(db(), "SELECT score FROM scores"), (std::vector<std::string>{"120"}));
    ASSERT_EQ(s.Scores("board-distance").size(), 2u);
    EXPECT_EQ(s.Scores("board-distance")[0].score, 130) << "the screens show a kept report";
    EXPECT_EQ(s.UnlockedAt("ach-1"), kNoon + 60);

    now += 60;
    // Score steps a frame too, but steady has not moved since the failed retry, so no new attempt
    // is due and the count grows from 2 to 3.
    EXPECT_EQ(Score(90, "board-distance"), true);  // joins the kept reports, in order
    // Stops one millisecond short of the doubled wait, and the next advance completes it; together
    // they pin the back-off to exactly 2 * kFirst.
    steady += 2 * Backoff::kFirst - std::chrono::milliseconds(1);
    Step();
    EXPECT_EQ(s.unsentReports(), 3u) << "written before the back-off has passed";
    steady += std::chrono::milliseconds(1);
    Step();
    EXPECT_EQ(s.unsentReports(), 0u);
    // Rows in report order with report times: 130 keeps noon plus 60 s and 90 keeps noon plus 120
    // s, although both were written in the same later frame. A second 120 or 130 would show a
    // report written twice.
    EXPECT_EQ(Rows(db(), "SELECT score, reported_at FROM scores ORDER BY rowid"),
              (std::vector<std::string>{"120|1766491200", "130|1766491260", "90|1766491320"}));
    EXPECT_EQ(Rows(db(), "SELECT achievement, unlocked_at FROM achievements"),
              (std::vector<std::string>{"ach-1|1766491260"}));
    EXPECT_EQ(s.Scores("board-distance").size(), 3u);
}

TEST_F(GameServicesTest, IdentifiersTheAccountDoesNotKnowAndBadProgressFail) {
    Start(Mode::Online);
    SignIn();
    EXPECT_EQ(Score(5, "board-unknown"), false);
    // Identifiers are checked against their own kind: a known achievement is refused as a
    // leaderboard, and a known leaderboard as an achievement.
    EXPECT_EQ(Score(5, "ach-1"), false) << "an achievement is no leaderboard";
    EXPECT_EQ(Progress("board-coins", 100.0), false);
    EXPECT_EQ(Progress("ach-1'); DROP TABLE scores; --", 100.0), false);
    // NaN compares false with everything, so a plain range test written as two comparisons could
    // let it through.
    EXPECT_EQ(Progress("ach-1", std::nan("")), false);
    // Partial progress is a valid report and succeeds; only the unlock time stays empty.
    EXPECT_EQ(Progress("ach-5", 40.0), true);
    EXPECT_FALSE(services->UnlockedAt("ach-5")) << "below 100 % it stays locked";
    // The "0" proves two things: no refused score was stored, and the scores table still exists
    // after the identifier that contains SQL. Had the table gone, Rows would return an empty list.
    EXPECT_EQ(Rows(db(), "SELECT count(*) FROM scores"), (std::vector<std::string>{"0"}));
}

TEST_F(GameServicesTest, WithoutInitialisingAndActivatingNothingHappens) {
    // Built by hand instead of through Start, which would initialise and activate it.
    services.emplace(Mode::Online, TestCatalogue(), dir, [this] { return now; });
    Link(*services);
    // nullopt and false are told apart on purpose: without an active platform the completion is
    // never called, whereas an active but uninitialised one answers with a failure.
    EXPECT_EQ(SignIn(), std::nullopt) << "no active platform: the call goes nowhere";
    services->Activate();
    EXPECT_EQ(SignIn(), false) << "activated but not initialised";
    EXPECT_FALSE(services->signedIn());
}

TEST_F(GameServicesTest, RecordsSurviveARestartAndADamagedFileIsSetAsideNotLost) {
    Start(Mode::Online);
    SignIn();
    Score(77, "board-coins");
    // The first instance must be gone before the second opens the folder: a game started while
    // another runs on the same folder keeps its records in memory, and persistent() below would be
    // false.
    services.reset();
    rt.RemoveSubsystem(&input);
    rt.RemoveSubsystem(&ui);

    LocalGameServices again(Mode::Online, TestCatalogue(), dir, [this] { return now; });
    ASSERT_EQ(again.Scores("board-coins").size(), 1u);
    EXPECT_EQ(again.Scores("board-coins")[0].score, 77);
    EXPECT_TRUE(again.persistent());

    // Another program's database in its place, then plain garbage.
    for (const char* damage : {"CREATE TABLE scores(a, b);", static_cast<const char*>(nullptr)}) {
        // The instance named again is still alive here. Deleting and remaking the folder gives
        // fresh a new one, apart from the files the earlier instance used.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The first kind of damage is a valid SQLite file whose scores table has the wrong
        // columns, so opening it succeeds and only its layout gives it away. The second, marked by
        // null, is no SQLite file at all.
        if (damage) {
            sqlite3* h = nullptr;
            sqlite3_open(db().c_str(), &h);
            sqlite3_exec(h, damage, nullptr, nullptr, nullptr);
            sqlite3_close(h);
        } else {
            std::ofstream(db()) << "not a database at all, but the player's file all the same";
        }
        const auto size = fs::file_size(db());
        LocalGameServices fresh(Mode::Online, TestCatalogue(), dir, [this] { return now; });
        // Being persistent with no scores means that a new, working database has taken the place
        // of the damaged one.
        EXPECT_TRUE(fresh.persistent());
        EXPECT_TRUE(fresh.Scores("board-coins").empty());
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with("services.db.damaged-")) {
                ++aside;
                EXPECT_EQ(fs::file_size(e.path()), size) << "set aside as found";
            }
        EXPECT_EQ(aside, 1);
    }
}

// With every set-aside name of this second taken, the damaged file stays where it is and no
// earlier set-aside file is replaced; the records of the session are kept in memory.
TEST_F(GameServicesTest, ADamagedFileWithNoFreeNameToSetItAsideReplacesNothing) {
    // An ofstream creates a file but no folders, and FreshDir leaves the folder missing.
    fs::create_directories(dir);
    std::ofstream(db()) << "damaged";
    // The machine's clock, not the fixture's now: the set-aside names carry the real time, so the
    // names occupied here must be built from it.
    const std::time_t start = std::time(nullptr);
    std::vector<fs::path> earlier;
    for (std::time_t t : {start, start + 1}) {  // the start may fall in the next second
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        for (int n = 1; n <= 1000; ++n) {
            earlier.push_back(dir / ("services.db.damaged-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "")));
            std::ofstream(earlier.back()) << "earlier " << n;
        }
    }
    LocalGameServices s(Mode::Online, TestCatalogue(), dir, [this] { return now; });
    EXPECT_FALSE(s.persistent());
    for (size_t i = 0; i < earlier.size(); ++i) {
        std::ifstream in(earlier[i]);
        std::string text;
        std::getline(in, text);
        // Each file holds its own number, so a replaced one is noticed. Numbering restarts with
        // the second stamp: index 999 holds "earlier 1000" and index 1000 holds "earlier 1".
        ASSERT_EQ(text, "earlier " + std::to_string(i % 1000 + 1)) << earlier[i];
    }
    std::ifstream in(db());
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "damaged");
}

// Two games started together on a damaged services.db: the file is set aside once, as found,
// and every record of the game that writes the folder is kept; the other game, started while
// the first runs, keeps its records in memory.
TEST_F(GameServicesTest, TwoGamesStartingTogetherOnADamagedFileLoseNoRecord) {
    // The outcome depends on how the two starts interleave, so the race is repeated to meet
    // different orders.
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The round number in the text ties the set-aside file to this round's damage.
        const std::string garbage = "damaged " + std::to_string(round);
        std::ofstream(db()) << garbage;
        const std::array<int, 2> statuses = RunTwoAtOnce([&](int child) {
            LocalGameServices s(Mode::Online, TestCatalogue(), dir, [] { return kNoon; });
            s.Initialize(eng::ClientConfiguration::Builder().Build());
            s.Activate();
            // No frames are stepped in a child, so these completions are not waited for. Sign-in
            // has to take effect within the call for the score after it to be accepted, and the
            // score has to be on disk by the time s is destroyed.
            s.Authenticate([](bool) {});
            s.ReportScore(100 + child, "board-coins", [](bool) {});
            // The status carries the result back to the test: 0 for a game that wrote to the
            // folder, 6 for one that kept its records in memory. Any other value is a failed
            // child.
            return s.persistent() ? 0 : 6;
        });
        std::vector<std::string> kept;
        for (int child = 0; child < 2; ++child) {
            ASSERT_TRUE(statuses[child] == 0 || statuses[child] == 6) << statuses[child];
            // Both children may return 0, if one finishes before the other starts; then both
            // scores must be in the file. Scores 100 and 101 follow the child's index, so kept is
            // already in the order the query sorts by.
            if (statuses[child] == 0) kept.push_back(std::to_string(100 + child));
        }
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(Rows(db(), "SELECT score FROM scores ORDER BY score"), kept);
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!e.path().filename().string().starts_with("services.db.damaged-")) continue;
            ++aside;
            std::ifstream in(e.path());
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, garbage);
        }
        // Two set-aside files would mean that the second game had taken the first one's new
        // database for damaged and moved it away, records included.
        EXPECT_EQ(aside, 1);
    }
}

TEST_F(GameServicesTest, TheLeaderboardsScreenListsBothBoardsBestFirstWithDates) {
    Start(Mode::Online);
    SignIn();
    Score(87, "board-distance");
    // One day on, so the equal scores of 87 have different dates. The expected rows show the rule
    // for ties: the earlier one comes first.
    now += 86400;
    Score(250, "board-distance");
    Score(87, "board-distance");
    eng::Social::ShowLeaderboardUI();
    Step();
    EXPECT_EQ(services->screen(), Screen::Leaderboards);
    EXPECT_EQ(TextOf("Title"), "Leaderboards");
    EXPECT_EQ(TextOf("Player"), "Signed in as Local player");
    eng::GameObject* board1 = Find("Board1");
    ASSERT_TRUE(board1);
    std::vector<std::string> rows;
    for (int i = 1; i <= 3; ++i) {
        eng::GameObject* row = board1->transform().Find("Row" + std::to_string(i));
        ASSERT_TRUE(row);
        rows.push_back(row->transform().Find("Score")->GetComponent<eng::Text>()->text + " " +
                       row->transform().Find("Date")->GetComponent<eng::Text>()->text);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"250 2025-12-24 12:00", "87 2025-12-23 12:00", "87 2025-12-24 12:00"}));
    // board-coins got no report, so its panel shows the placeholder text in place of rows.
    EXPECT_EQ(Find("Board2")->transform().Find("Empty")->GetComponent<eng::Text>()->text, "No scores yet");
}

TEST_F(GameServicesTest, TheAchievementsScreenShowsEachAchievementLockedOrUnlockedWithItsDate) {
    Start(Mode::Online);
    SignIn();
    Progress("ach-5", 100.0);
    eng::Social::ShowAchievementsUI();
    Step();
    std::vector<std::string> shown;
    for (int i = 1; i <= 3; ++i) {
        eng::GameObject* row = Find("Achievement" + std::to_string(i));
        ASSERT_TRUE(row);
        // Name, state and icon are joined into one string, so a state paired with the wrong icon
        // or the wrong achievement shows up in a single comparison.
        shown.push_back(row->transform().Find("Name")->GetComponent<eng::Text>()->text + ": " +
                        row->transform().Find("State")->GetComponent<eng::Text>()->text + " (" +
                        row->transform().Find("Icon")->GetComponent<eng::Image>()->sprite.asset + ")");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Won level 1: Locked (lock)", "Won level 5: Unlocked 2025-12-23 (check)",
                                               "Won level 10: Locked (lock)"}));
}

TEST_F(GameServicesTest, OfflineTheScreensSayNotSignedInAndCloseByTheControlOrTheBackKey) {
    Start(Mode::Offline);
    // The result is ignored because offline it fails; the screen has to open all the same and say
    // so.
    SignIn();
    for (bool byBack : {false, true}) {
        SCOPED_TRACE(byBack ? "back key" : "close control");
        eng::Social::ShowAchievementsUI();
        Step();
        EXPECT_EQ(TextOf("NotSignedIn"), "You are not signed in");
        EXPECT_EQ(Find("Achievement1"), nullptr);
        // Taken before the closing input, so the check after it shows whether the game also
        // received the back key that closed the screen.
        const int backs = probe->backs;
        if (byBack) {
            input.QueueBack();
            Step();
        } else {
            ASSERT_TRUE(Click("ButtonCloseServices"));
        }
        // One more frame, so that a back key passed on late to the game would be counted as well.
        Step();
        EXPECT_EQ(services->screen(), Screen::None);
        EXPECT_EQ(Find("GameServicesScreen"), nullptr);
        EXPECT_EQ(probe->backs, backs) << "the back key that closed the screen stays with it";
    }
    input.QueueBack();
    Step();
    // The count covers the whole test: the back key of the second pass closed the screen and never
    // reached the probe, so this is the first one it sees.
    EXPECT_EQ(probe->backs, 1) << "the game has its back key again";
}

}  // namespace
}  // namespace servicestest
