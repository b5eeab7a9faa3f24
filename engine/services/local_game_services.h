// The desktop stand-in of the game-services platform: one local player, signed in when the
// game authenticates; reported scores and achievements kept in an SQLite database of its own
// (dataDir/"services.db", beside the game's save and apart from it), each with the time it was
// reported; a leaderboards screen and an achievements screen drawn over the game, closed by
// their close control or the back key.
//
// A report that cannot be written (a full disk) is kept, shown on the screens and written
// again after the progress store's back-off (sqlitefile::Backoff), in the order reported, with
// the time it was reported; its completion tells success, as it is not lost. What still could
// not be written when the stand-in goes is named in a diagnostic.
//
// Like the progress store, it writes its folder only while no other running game does (the
// same lock on the folder); a second game keeps its records in memory.
//
// Offline it behaves as a platform without network or account: sign-in and every report fail
// and store nothing, and the screens say that the player is not signed in.
//
// Completions are run in its input phase (add it to the runtime after the InputSystem), where
// the back key that closes a screen is read too.
//
// Objects while a screen shows: "GameServicesScreen" (a canvas above the game) with
// "Backdrop", "Panel" and on it "Title", "Player", the close button "ButtonCloseServices", and
// either "Board1", "Board2" (a "Heading" and rows "Row1".. of "Rank", "Score", "Date"),
// "Achievement1".."AchievementN" ("Icon", "Name", "State"), or "NotSignedIn" and "Offline".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/game_services.h"
#include "engine/services/overlay.h"
#include "engine/store/sqlite_file.h"

struct sqlite3;

namespace eng {

class LocalGameServices : public GameServices {
public:
    enum class Mode { Online, Offline };
    enum class ScreenKind { None, Leaderboards, Achievements };

    // What the platform account knows: the identifiers the game may report to, with the titles
    // its screens show. Leaderboards rank higher scores first.
    struct Leaderboard {
        std::string id;
        std::string title;
    };
    struct Achievement {
        std::string id;
        std::string name;
    };
    struct Catalogue {
        std::vector<Leaderboard> leaderboards;
        std::vector<Achievement> achievements;
        overlay::Palette palette;  // the screens' colours
    };
    // Seconds since 1970-01-01 UTC, the time stamped on each report.
    using WallClock = std::function<int64_t()>;

    static constexpr const char* kDatabaseName = "services.db";
    static constexpr const char* kPlayerName = "Local player";
    static constexpr int kRowsPerBoard = 8;  // best reports listed per leaderboard

    // An empty dataDir keeps the records in memory only. Problems with the database (damaged,
    // unwritable) are told through Log::Diagnostic and never stop the game.
    // `timing` paces the retries of reports that could not be written.
    LocalGameServices(Mode mode, Catalogue catalogue, std::filesystem::path dataDir, WallClock clock = {},
                      sqlitefile::Clock timing = {});
    ~LocalGameServices() override;

    Mode mode() const { return mode_; }
    bool signedIn() const { return signedIn_; }
    int signInAttempts() const { return signInAttempts_; }
    bool persistent() const { return persistent_; }
    const std::filesystem::path& databasePath() const { return path_; }
    ScreenKind screen() const { return screen_; }
    void CloseScreen();

    struct ScoreReport {
        int64_t score;
        int64_t reportedAt;  // seconds since 1970 UTC
    };
    // Reports kept in memory because they could not be written yet.
    size_t unsentReports() const { return unsent_.size(); }
    // Every report to the leaderboard, best first (equal scores: the earlier report first).
    std::vector<ScoreReport> Scores(std::string_view leaderboardId) const;
    // When the achievement was unlocked (its first report at 100 %), or nullopt while locked.
    std::optional<int64_t> UnlockedAt(std::string_view achievementId) const;

    // GameServices
    void Initialize(const ClientConfiguration& config) override;
    void Authenticate(Completion done) override;
    void ReportScore(int64_t score, std::string_view leaderboardId, Completion done) override;
    void ReportProgress(std::string_view achievementId, double percent, Completion done) override;
    void ShowLeaderboardUI() override;
    void ShowAchievementsUI() override;

    // Subsystem
    void OnInputPhase(Runtime& rt) override;
    void OnComponentRemoved(Component& c) override;

private:
    bool Open();
    bool SetAside(const std::string& reason);
    bool Exec(const char* sql);
    // A report as it is written: a score, or an achievement's progress.
    struct Report {
        bool isScore;
        std::string id;
        int64_t score;
        double progress;  // percent, 0..100
        int64_t at;       // seconds since 1970 UTC
    };
    bool Write(const Report& r);
    void Send(Report r);      // writes it, or keeps it for a retry
    bool WriteUnsent();       // all kept reports in one transaction
    void RetryUnsent(bool ignoreBackoff);
    bool Knows(std::string_view id, bool leaderboard) const;
    bool Ready(const char* operation) const;
    void ShowScreen(ScreenKind kind);
    GameObject& OpenScreen(Runtime& rt, ScreenKind kind, std::string_view title);
    void BuildLeaderboards(Runtime& rt, GameObject& panel);
    void BuildAchievements(Runtime& rt, GameObject& panel);
    void BuildNotSignedIn(Runtime& rt, GameObject& panel);

    Mode mode_;
    Catalogue catalogue_;
    std::filesystem::path path_;  // empty: memory only
    std::shared_ptr<sqlitefile::FolderLock> folderLock_;  // held while the records may be written
    WallClock clock_;
    sqlitefile::Clock timing_;
    std::vector<Report> unsent_;  // in the order reported
    sqlitefile::Backoff writeBackoff_;
    sqlite3* db_ = nullptr;
    bool persistent_ = false;
    bool initialized_ = false;
    bool signedIn_ = false;
    int signInAttempts_ = 0;
    ScreenKind screen_ = ScreenKind::None;
    overlay::Screen overlay_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the screen's listener
};

// "online", "offline" → the mode; anything else → nullopt.
std::optional<LocalGameServices::Mode> ParseServicesMode(std::string_view text);

}  // namespace eng
