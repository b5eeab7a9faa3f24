/*
 * Chooses one background number on the first update and from then on shows that picture. The
 * number indexes three parallel lists, so entry n of each must belong to the same background. A
 * missing entry, renderer or controller only skips the step that needs it.
 */
#include "game/course/background_manager.h"

#include <cstddef>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/flow/game_manager.h"

namespace game {

namespace {
template <class T>
const T* At(const std::vector<T>& list, int i) {
    // Null for an index outside the list: with 13 entries, 12 gives the last one and 13 gives
    // null.
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}
}  // namespace

void BackgroundManager::Update() {
    GameManager* gm = GameManager::Instance;
    eng::SpriteRenderer* main = backgroundMain.get();
    if (onceTime) {
        id = eng::Random::Range(0, kBackgroundCount);  // drawn in the tutorial too: same draws either way
        if (gm && gm->isTutorial) id = kTutorialBackground;
        // Applied on the first update only, so later changes of the scale are not overwritten
        // here.
        if (main)
            if (const eng::Vec3* s = At(beforeScaleList, id)) main->transform().SetLocalScale(*s);
        onceTime = false;
        // A short list is a scene set-up fault: say so once and show what there is.
        if (!At(listBackground, id) || !At(beforeScaleList, id) || !At(afterScaleList, id) || !main)
            eng::Log::Diagnostic("BackgroundManager: no background " + std::to_string(id) + " in the scene set-up");
    }
    if (main)
        if (const auto* picture = At(listBackground, id); picture && picture->get()) main->sprite = (*picture)->sprite;
    if (gm) {
        // Repeated every frame, so a controller that appears after the choice still receives both
        // scales.
        if (const eng::Vec3* s = At(beforeScaleList, id)) gm->beforeScaleBackground = *s;
        if (const eng::Vec3* s = At(afterScaleList, id)) gm->afterScaleBackground = *s;
    }
}

void BackgroundManager::Inspect(eng::Fields& f) const {
    f("backgroundMain", backgroundMain)("listBackground", listBackground)("beforeScaleList", beforeScaleList)(
        "afterScaleList", afterScaleList)("id", id)("onceTime", onceTime);
}

}  // namespace game
