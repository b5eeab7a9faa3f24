// The game-services platform (sign-in, leaderboards, achievements), as the game sees it.
//
//   eng::GameServices* platform = eng::GameServices::Platform();
//   platform->Initialize(eng::ClientConfiguration::Builder().Build());
//   platform->Activate();                      // Social's calls go to this platform from now on
//   eng::Social::Authenticate([](bool ok) {});
//   eng::Social::ReportScore(120, "board-id", [](bool ok) {});
//
// Contract every implementation keeps:
// - each operation makes its request and returns at once; its completion callback runs later,
//   exactly once, on the game loop's thread in the input phase of a frame (service_events.h);
// - failures (not signed in, offline, an identifier the platform does not know) are reported
//   through the callback's flag only;
// - the two screens are drawn over the game by the platform and closed by the player; the game
//   underneath takes no input while one is open.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/services/service_events.h"

namespace eng {

// How the platform client is set up. The game asks for the defaults: no extra permissions,
// no saved games, no server tokens.
struct ClientConfiguration {
    bool savedGames = false;
    bool requestEmail = false;
    bool requestServerAuthCode = false;

    class Builder;
};

class ClientConfiguration::Builder {
public:
    ClientConfiguration Build() const { return config_; }

private:
    ClientConfiguration config_;
};

using Completion = std::function<void(bool success)>;

class GameServices : public Subsystem {
public:
    // The platform of the running app (the current runtime's), or null when it has none.
    static GameServices* Platform();

    virtual void Initialize(const ClientConfiguration& config) = 0;
    // Makes this the platform Social talks to. Returns the platform.
    GameServices& Activate() {
        active_ = true;
        return *this;
    }
    bool active() const { return active_; }

    virtual void Authenticate(Completion done) = 0;
    virtual void ReportScore(int64_t score, std::string_view leaderboardId, Completion done) = 0;
    virtual void ReportProgress(std::string_view achievementId, double percent, Completion done) = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowAchievementsUI() = 0;

    // Runs the completions that are due: implementations that override this call it.
    void OnInputPhase(Runtime&) override { answers_.Drain(); }

protected:
    // Runs `done(success)` at the next drain (safe from any thread); an empty callback is skipped.
    void Complete(Completion done, bool success);

private:
    ServiceQueue answers_;
    bool active_ = false;
};

// The game's calls, sent to the activated platform. Without one they go nowhere and their
// callbacks never run (told once on the diagnostic channel).
struct Social {
    static void Authenticate(Completion done);
    static void ReportScore(int64_t score, std::string_view leaderboardId, Completion done);
    static void ReportProgress(std::string_view achievementId, double percent, Completion done);
    static void ShowLeaderboardUI();
    static void ShowAchievementsUI();
};

}  // namespace eng
