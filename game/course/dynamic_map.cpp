#include "game/course/dynamic_map.h"

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"

namespace game {

int DynamicMap::DiferenceANumber(int number) {
    int drawn = eng::Random::Range(0, kScaleTypes);
    while (drawn == number) drawn = eng::Random::Range(0, kScaleTypes);
    return drawn;
}

void DynamicMap::Awake() {
    Instance = this;
    listMainTrap.push_back(firstMainTrap);
    listDestroy.push_back(firstMainTrap);
    ++count;
    beforeScale = 1.f;
    beforeTypeScale = 2;
    if (const eng::GameObject* first = firstMainTrap.get()) newestAt_ = first->transform().position();
}

void DynamicMap::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

eng::Vec3 DynamicMap::NewestPosition() {
    if (!listMainTrap.empty())
        if (const eng::GameObject* newest = listMainTrap.front().get()) newestAt_ = newest->transform().position();
    return newestAt_;
}

void DynamicMap::Update() {
    const ThrowHook* player = ThrowHook::Instance;
    const GameManager* gm = GameManager::Instance;
    if (!player || !gm) return;
    const float px = player->transform().position().x;
    const auto distance = static_cast<float>(player->distance);

    // 1. The next segment, once the player is within reach of the newest one's centre.
    eng::Vec3 n = NewestPosition();
    if (px > n.x - kLookahead && distance < gm->distanceGame) {
        const int type = DiferenceANumber(beforeTypeScale);
        const float c = kScale[static_cast<size_t>(type)];
        const float g = kOffsets[static_cast<size_t>(type)][static_cast<size_t>(eng::Random::Range(0, 4))];
        const eng::GameObject* prefab = mainTrap1.get();
        if (!moreTraps.empty())
            if (const int k = eng::Random::Range(0, static_cast<int>(moreTraps.size()) + 1); k > 0)
                prefab = moreTraps[static_cast<size_t>(k - 1)].get();
        if (prefab) {
            eng::GameObject& clone =
                runtime().Clone(*prefab, {n.x + (c + beforeScale) * deltaXScale1, n.y, n.z}, 0.f);
            if (eng::GameObject* upper = clone.transform().GetChild(0)) upper->transform().SetLocalPosition({0.f, g, 0.f});
            if (eng::GameObject* lower = clone.transform().GetChild(1)) lower->transform().SetLocalPosition({0.f, -g, 0.f});
            clone.transform().SetLocalScale({c, c, 0.f});
            listMainTrap.emplace_back(clone);
            listMainTrap.erase(listMainTrap.begin());
            listDestroy.emplace_back(clone);
            newestAt_ = clone.transform().position();
        }
        ++count;
        beforeScale = c;
        beforeTypeScale = type;
    }

    // 2. The finish line, once, past the target distance; from the segment of this frame.
    n = NewestPosition();
    if (px > n.x - kLookahead && distance > gm->distanceGame && onceTime) {
        if (const eng::GameObject* prefab = endGameObject.get())
            finishLine = runtime().Clone(*prefab, {n.x + (beforeScale + kEndScale) * deltaXScale1, n.y, n.z}, 0.f);
        onceTime = false;
    }

    // 3. The four oldest go at every fourth segment (the list then holds eight). An entry whose
    // segment a continue removed already stays in the list, so the schedule does not shift.
    if (count == kCleanUpAt) {
        for (int k = 0; k < static_cast<int>(listDestroy.size()) - 1; ++k) {
            if (eng::GameObject* old = listDestroy.front().get()) runtime().Destroy(*old);
            listDestroy.erase(listDestroy.begin());
        }
        count = 0;
    }
}

void DynamicMap::Inspect(eng::Fields& f) const {
    f("firstMainTrap", firstMainTrap)("mainTrap1", mainTrap1);
    // Written only when there are more: the dumps of a one-template course stay as they were.
    if (!moreTraps.empty()) f("moreTraps", moreTraps);
    f("listMainTrap", listMainTrap)(
        "listDestroy", listDestroy)("endGameObject", endGameObject)("count", count)("deltaXScale1", deltaXScale1)(
        "beforeScale", beforeScale)("beforeTypeScale", beforeTypeScale)("onceTime", onceTime);
}

}  // namespace game
