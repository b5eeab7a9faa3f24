// The player controller: throws hooks toward presses, keeps the run's counters and flags, writes
// the head-up texts and paints the player in the shop's colour.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace game {

class ThrowHook : public eng::ComponentOf<ThrowHook> {
public:
    static constexpr std::string_view kTypeName = "ThrowHook";

    // The live player controller of the loaded game scene.
    static inline ThrowHook* Instance = nullptr;

    eng::Ref<eng::GameObject> hook;                     // template cloned at every throw (carries a RopeScript)
    std::vector<eng::Ref<eng::GameObject>> listCircle;  // live hooks, oldest first; each appends itself at start-up
    eng::Ref<eng::GameObject> curHook;                  // the most recently thrown hook
    int count = 0;                                      // hooks out; a throw needs count <= 1
    bool isClick = true;                                // throws allowed; cleared by a rope cut and the back key
    bool isDeath = false;                               // the run is stopped
    bool isFinish = false;                              // the level was finished
    int distance = 0;                                   // whole world units from the start x, toward zero
    int diamonds = 0;                                   // diamonds picked up in this run
    bool onceTime = true;                               // the death processing has not run yet
    eng::Vec3 positionDeath{};                          // player position when the death was processed
    eng::Ref<eng::GameObject> gameObjectDeath;          // the lethal object that stopped the run
    int countDeath = 0;                                 // processed deaths
    bool isContinue = false;                            // respawned; waiting for the resume tap
    eng::Ref<eng::SpriteRenderer> flowBoxSR;            // colour-taking body parts: player's children 2, 3, 4
    eng::Ref<eng::SpriteRenderer> flowBoxSR2;
    eng::Ref<eng::SpriteRenderer> flowBoxSR3;
    eng::Ref<eng::ParticleSystem> particleSystem1;      // the camera object's children 4 and 5
    eng::Ref<eng::ParticleSystem> particleSystem2;
    float timeParticleSystem = 0.f;                     // seconds of game time since the last recolouring
    eng::Vec3 firstPositionPlayer{};                    // player position at start-up; distance is measured from its x
    eng::Ref<eng::GameObject> resumeHint;               // shown while a respawned run waits for the resume tap

    // The throw primitive: clones `hook` at the player and sends it to (position.x, position.y).
    // Checks nothing and plays no sound.
    void CreateNodeAtPosition(eng::Vec3 position);

    // The level win: fills the win panel, stores stars and the next level's unlock when isSave,
    // and stops the run (isFinish, isDeath). Called by the finish line.
    void ShowFinshGameCanvas(bool isSave);
    // The respawn after a paid or rewarded continue: the player at the trap that killed it, one
    // fresh hook, the run frozen until the resume tap.
    void NewSpawn();
    // Drops the older hook when two are out; otherwise nothing.
    void RemoveFirstRope();
    // Adds to "TotalDiamonds" the diamonds picked up since the last banking of this run and
    // returns that amount (the purse change to show). A run continued after a death is banked
    // again at its end: this keeps each diamond from being counted twice.
    int BankDiamonds();

    // The effects of a death (a burst, a flash, a vibration) listen here: called once per processed
    // death, in the frame of the lethal contact, with the body's position, while the result panel
    // holds back for its entrance (PanelEntrance).
    using DeathListener = std::function<void(eng::Vec3 where)>;
    void AddDeathListener(DeathListener listener) { deathListeners_.push_back(std::move(listener)); }

    // Star rule: 1 when diamonds < 7*target/10 (integer), 2 below target, 3 from target on.
    static int StarsFor(int targetDiamonds, int diamondsTaken);

    // A new record for a leaderboard: the stored value, as reported.
    struct ScoreReport {
        std::string_view leaderboardId;
        std::int64_t score = 0;
    };
    // Stores the endless records that a run of `runDistance` and `runDiamonds` beats (strictly)
    // and returns what to report, the distance first.
    static std::vector<ScoreReport> StoreEndlessRecords(int runDistance, int runDiamonds);
    // The achievement a win of `level` unlocks, or "" for a level that is no milestone.
    static std::string_view AchievementForLevel(int level);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // Going to the background or quitting mid-run banks the diamonds picked up so far, so that an
    // app killed there loses none; the records wait for the run's end.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void Inspect(eng::Fields& f) const override;

private:
    void BankWhatIsNew();
    // The end of a run by a lethal contact: the purse, the result panel of the mode, the records.
    void ProcessDeath();
    // Destroys the oldest listed hook with its rope and counts it off; nothing when none is listed.
    // Each hook is counted off once: one already on its way out is passed over.
    void DropOldestHook();
    // The segment that holds the lethal part `killer`, or null when it has none (a bound).
    static eng::GameObject* TrapOf(const eng::GameObject* killer);
    // Where a player killed by a bound comes back: the gap of the nearest segment ahead.
    eng::Vec3 SafeRespawnPoint() const;

    std::vector<DeathListener> deathListeners_;
    int bankedDiamonds_ = 0;          // of `diamonds`, what is already in the purse
    int bestDistanceBeforeRun_ = 0;   // the records as they were when the run began,
    int bestDiamondsBeforeRun_ = 0;   // read at its first death (nothing else writes them in a run)
};

}  // namespace game
