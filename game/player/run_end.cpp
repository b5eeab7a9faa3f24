// How a run ends: the death processing, the level win, the respawn after a continue and the rope
// drop. The result panel belongs to the controller; this file only fills it.
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "game/core/object_util.h"
#include "game/core/prefs.h"
#include "game/course/dynamic_map.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"
#include "game/services/google_play_service.h"
#include "game/services/gpgs_ids.h"
#include "game/services/sound_manager.h"
#include "game/tuning.h"

namespace game {
namespace {

using tuning::kRespawnHookOffset;

// The levels whose win unlocks an achievement, with its identifier.
struct Milestone {
    int level;
    std::string_view achievement;
};
constexpr Milestone kMilestones[] = {
    {1, GPGSIds::achievement_level_1},   {5, GPGSIds::achievement_level_5},   {10, GPGSIds::achievement_level_10},
    {20, GPGSIds::achievement_level_20}, {30, GPGSIds::achievement_level_30}, {40, GPGSIds::achievement_level_40},
    {50, GPGSIds::achievement_level_50}, {60, GPGSIds::achievement_level_60}, {70, GPGSIds::achievement_level_70},
    {80, GPGSIds::achievement_level_80},
};

void WriteChild(eng::GameObject* panel, int child, const std::string& text) {
    if (eng::Text* t = ComponentOn<eng::Text>(ChildOf(panel, child))) t->SetText(text);
}

// resultLelvel: 1 the target, 3 the distance, 5 the diamonds, 7 the star group (children 1-3).
void FillLevelResult(const GameManager& gm, int distance, int diamonds) {
    eng::GameObject* panel = gm.resultLelvel.get();
    WriteChild(panel, 1, std::to_string(gm.targetDiamondsInLevel));
    WriteChild(panel, 3, std::to_string(distance) + "M");
    WriteChild(panel, 5, std::to_string(diamonds));
    const int lit = ThrowHook::StarsFor(gm.targetDiamondsInLevel, diamonds);
    eng::GameObject* stars = ChildOf(panel, 7);
    for (int k = 1; k <= 3; ++k)
        if (eng::Image* img = ComponentOn<eng::Image>(ChildOf(stars, k)))
            img->sprite = k <= lit ? gm.normalStar : gm.emtpyStar;
}

void ShowLevelSection(const GameManager& gm) {
    SetActive(gm.resultLelvel, true);
    SetActive(gm.resultEndless, false);
}

bool Alive(const eng::GameObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

std::vector<ThrowHook::ScoreReport> ThrowHook::StoreEndlessRecords(int runDistance, int runDiamonds) {
    std::vector<ScoreReport> reports;
    // Each record is reported as stored, read back.
    auto beat = [&](std::string_view key, int value, std::string_view leaderboard) {
        if (prefs::GetInt(key) >= value) return;
        prefs::SetInt(key, value);
        reports.push_back({leaderboard, static_cast<std::int64_t>(prefs::GetInt(key))});
    };
    beat(keys::BestDistance, runDistance, GPGSIds::leaderboard_best_distance);
    beat(keys::BestDiamonds, runDiamonds, GPGSIds::leaderboard_best_coins);
    return reports;
}

std::string_view ThrowHook::AchievementForLevel(int level) {
    for (const Milestone& m : kMilestones)
        if (m.level == level) return m.achievement;
    return {};
}

int ThrowHook::BankDiamonds() {
    const int fresh = diamonds - bankedDiamonds_;
    prefs::AddInt(keys::TotalDiamonds, fresh);
    bankedDiamonds_ = diamonds;
    return fresh;
}

void ThrowHook::BankWhatIsNew() {
    const GameManager* gm = GameManager::Instance;
    if (!gm || gm->isTutorial || diamonds == bankedDiamonds_) return;
    BankDiamonds();
}

void ThrowHook::OnApplicationPause(bool paused) {
    if (paused) BankWhatIsNew();
}

void ThrowHook::OnApplicationQuit() { BankWhatIsNew(); }

void ThrowHook::ProcessDeath() {
    GameManager* gm = GameManager::Instance;
    if (SoundManager* sound = SoundManager::Instance) sound->PlayClickWrong();
    const eng::Vec3 where = transform().position();
    for (const DeathListener& l : std::vector<DeathListener>(deathListeners_))
        if (l) l(where);
    if (gm) {
        SetActive(gm->nextLevelGO, false);
        SetActive(gm->continueGO, true);
        // A run is continued once: from its second death on the control stays unusable.
        if (countDeath > 0)
            if (auto* b = ComponentOn<eng::Button>(ChildOf(gm->continueGO.get(), 0))) b->interactable = false;
    }
    const int banked = BankDiamonds();
    if (gm) gameObject().StartRoutine(gm->ShowTradeDiamonds(banked));
    if (countDeath == 0) {
        bestDistanceBeforeRun_ = prefs::GetInt(keys::BestDistance);
        bestDiamondsBeforeRun_ = prefs::GetInt(keys::BestDiamonds);
    }
    ++countDeath;
    positionDeath = transform().position();

    if (prefs::GetInt(keys::Endless) != 0) {
        // A lost level stores nothing.
        if (gm) {
            SetText(gm->typeTitleText, "Level mode");
            SetText(gm->mainTitleText, "lose");
            ShowLevelSection(*gm);
            FillLevelResult(*gm, distance, diamonds);
        }
    } else {
        eng::GameObject* panel = gm ? gm->resultEndless.get() : nullptr;
        if (gm) {
            SetActive(gm->resultEndless, true);
            SetActive(gm->resultLelvel, false);
            SetText(gm->typeTitleText, "Endless mode");
            SetText(gm->mainTitleText, "Finish!");
        }
        // The best fields keep the records the run set out to beat, also after a new record.
        WriteChild(panel, 1, std::to_string(bestDistanceBeforeRun_) + "M");
        WriteChild(panel, 2, std::to_string(bestDiamondsBeforeRun_));
        WriteChild(panel, 4, std::to_string(distance) + "M");
        WriteChild(panel, 6, std::to_string(diamonds));
        // Sent and not awaited: the outcome changes nothing here.
        for (const ScoreReport& r : StoreEndlessRecords(distance, diamonds))
            if (GooglePlayService* gps = GooglePlayService::Instance) gps->AddScoreToLeaderBoard(r.leaderboardId, r.score);
        // Against the records shown beside it, so that a run continued after its own first
        // record still says so at its end.
        const bool record = distance > bestDistanceBeforeRun_ || diamonds > bestDiamondsBeforeRun_;
        WriteChild(ChildOf(panel, 8), 1, record ? "new record!" : "good luck!");
    }
    onceTime = false;
}

void ThrowHook::ShowFinshGameCanvas(bool isSave) {
    // One win per run: a second finish line writes nothing more.
    if (isFinish) return;
    isFinish = true;
    GameManager* gm = GameManager::Instance;
    const int target = gm ? gm->targetDiamondsInLevel : 0;
    if (gm) {
        SetText(gm->typeTitleText, "Level mode");
        SetText(gm->mainTitleText, "win");
        ShowLevelSection(*gm);
        SetActive(gm->nextLevelGO, true);
        SetActive(gm->continueGO, false);
        FillLevelResult(*gm, distance, diamonds);
    }
    if (isSave) {
        const int level = prefs::GetInt(keys::LevelReplay);
        const int stars = StarsFor(target, diamonds);
        if (prefs::GetInt(keys::Star(level)) < stars) prefs::SetInt(keys::Star(level), stars);
        // (A stored level at int's limit has no next one to open.)
        if (level < std::numeric_limits<int>::max()) prefs::SetInt(keys::Level(level + 1), 1);
        if (const std::string_view id = AchievementForLevel(level); !id.empty())
            if (GooglePlayService* gps = GooglePlayService::Instance) gps->UnlockAchievement(id);
    }
    isDeath = true;
}

eng::GameObject* ThrowHook::TrapOf(const eng::GameObject* killer) {
    eng::GameObject* parent = killer ? killer->transform().parent() : nullptr;
    if (!parent) return nullptr;
    const DynamicMap* map = DynamicMap::Instance;
    if (!map) return parent;
    // With a generator a trap is one of its segments; any other parent is scenery to keep.
    if (parent == map->firstMainTrap.get()) return parent;
    for (const auto& segment : map->listDestroy)
        if (segment.get() == parent) return parent;
    return nullptr;
}

eng::Vec3 ThrowHook::SafeRespawnPoint() const {
    const eng::Vec3 here = transform().position();
    if (const DynamicMap* map = DynamicMap::Instance) {
        const eng::GameObject* ahead = nullptr;   // nearest segment at or past the player's x
        const eng::GameObject* newest = nullptr;  // the last one listed, when none is ahead
        auto consider = [&](const eng::GameObject* s) {
            if (!Alive(s)) return;
            newest = s;
            const float x = s->transform().position().x;
            if (x >= here.x && (!ahead || x < ahead->transform().position().x)) ahead = s;
        };
        consider(map->firstMainTrap.get());
        for (const auto& segment : map->listDestroy) consider(segment.get());
        if (const eng::GameObject* s = ahead ? ahead : newest) return s->transform().position();
    }
    // No course to go by: where the player was, at the height the run started from (between the
    // floor and the ceiling).
    return {here.x, firstPositionPlayer.y, here.z};
}

void ThrowHook::DropOldestHook() {
    // A hook cut earlier in this frame (a primary press on its rope) is counted off already and
    // goes at the end of the frame: it is not the oldest to drop.
    std::erase_if(listCircle, [](const eng::Ref<eng::GameObject>& h) { return !h || h->markedForDestroy(); });
    if (listCircle.empty()) return;
    if (eng::GameObject* oldest = listCircle.front().get()) runtime().Destroy(*oldest);
    listCircle.erase(listCircle.begin());
    --count;
}

void ThrowHook::NewSpawn() {
    isContinue = true;
    eng::GameObject* trap = TrapOf(gameObjectDeath.get());
    const eng::Vec3 at = trap ? trap->transform().position() : SafeRespawnPoint();
    // The body is placed there and keeps its velocity.
    transform().SetPosition(at);

    // Hooks cut while the run was stopped are gone already; the rest are dropped, oldest first.
    std::erase_if(listCircle, [](const eng::Ref<eng::GameObject>& h) { return !h; });
    if (count == 1) DropOldestHook();
    if (count == 2) {
        DropOldestHook();
        DropOldestHook();
    }
    CreateNodeAtPosition({at.x + kRespawnHookOffset.x, at.y + kRespawnHookOffset.y, 0.f});
    if (trap) runtime().Destroy(*trap);
    // isDeath stays set: the world waits for the resume tap, which also re-arms the processing.
}

void ThrowHook::RemoveFirstRope() {
    if (count == 2) DropOldestHook();
}

}  // namespace game
