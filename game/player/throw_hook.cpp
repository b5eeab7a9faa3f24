#include "game/player/throw_hook.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "engine/ui/html_color.h"
#include "game/core/int_text.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/core/stored_color.h"
#include "game/course/main_camera.h"
#include "game/effects/impact.h"
#include "game/flow/game_manager.h"
#include "game/player/rope_script.h"
#include "game/services/sound_manager.h"
#include "game/tuning.h"

namespace game {

namespace {
// The stored records the head-up texts show, read every frame (kept until the store is written).
prefs::KeptInt g_endless{keys::Endless};
prefs::KeptInt g_bestDistance{keys::BestDistance};
prefs::KeptInt g_bestDiamonds{keys::BestDiamonds};
prefs::KeptInt g_totalDiamonds{keys::TotalDiamonds};

constexpr float kParticleRecolourSeconds = tuning::kSparkRecolourSeconds;
constexpr int kParticleColours = static_cast<int>(tuning::kSparkColours.size());  // of GameManager::listColor

template <class T>
T* ComponentOfChild(const eng::GameObject& parent, int index) {
    const eng::GameObject* child = parent.transform().GetChild(index);
    return child ? child->GetComponent<T>() : nullptr;
}

void Show(const eng::Ref<eng::Text>& text, std::string_view s) {
    if (eng::Text* t = text.get()) t->SetText(s);
}

void SetActive(const eng::Ref<eng::Text>& text, bool on) {
    if (eng::Text* t = text.get()) t->gameObject().SetActive(on);
}

// Whole units toward zero; a float beyond int's range (a body flung off by the physics) would
// make the conversion undefined, so it is held at the limits.
int WholeUnitsTowardZero(float units) {
    if (std::isnan(units)) return 0;
    constexpr float kLimit = 2147483520.f;  // largest float below 2^31
    return static_cast<int>(std::clamp(units, -kLimit, kLimit));
}
}  // namespace

int ThrowHook::StarsFor(int targetDiamonds, int diamondsTaken) {
    const int twoStars = 7 * targetDiamonds / 10;
    if (diamondsTaken < twoStars) return 1;
    if (diamondsTaken < targetDiamonds) return 2;
    return 3;
}

void ThrowHook::Start() {
    Instance = this;
    firstPositionPlayer = transform().position();
    flowBoxSR = ComponentOfChild<eng::SpriteRenderer>(gameObject(), 2);
    flowBoxSR2 = ComponentOfChild<eng::SpriteRenderer>(gameObject(), 3);
    flowBoxSR3 = ComponentOfChild<eng::SpriteRenderer>(gameObject(), 4);
    if (const MainCamera* cam = MainCamera::Instance) {
        particleSystem1 = ComponentOfChild<eng::ParticleSystem>(cam->gameObject(), 4);
        particleSystem2 = ComponentOfChild<eng::ParticleSystem>(cam->gameObject(), 5);
    }
}

void ThrowHook::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void ThrowHook::Update() {
    // The shop's colour, every frame so a new choice shows at once.
    const eng::Color body = StoredColor(keys::CurrentColor);
    for (const auto* part : {&flowBoxSR, &flowBoxSR2, &flowBoxSR3})
        if (eng::SpriteRenderer* sr = part->get()) sr->color = body;

    GameManager* gm = GameManager::Instance;
    if (!gm) return;  // everything below reads the controller

    // The camera's particles take a random shop colour every 0.2 s of game time; the excess
    // over the period is dropped.
    timeParticleSystem += eng::Time::deltaTime();
    if (timeParticleSystem > kParticleRecolourSeconds) {
        const int pick = eng::Random::Range(0, kParticleColours);
        eng::Color c = eng::Color::Clear();
        if (static_cast<size_t>(pick) < gm->listColor.size())
            eng::TryParseHtmlString("#" + gm->listColor[static_cast<size_t>(pick)], c);
        for (const auto* ps : {&particleSystem1, &particleSystem2})
            if (eng::ParticleSystem* p = ps->get()) p->SetStartColor(c);
        timeParticleSystem = 0.f;
    }

    if (gm->isMainMenu) return;  // the menu only shows the player

    // A press or release that a UI button took (the run's pause button) is the button's: it
    // neither throws nor re-arms throws.
    const bool buttonTook = eng::Button::PointerTakenThisFrame();
    const bool pressed = eng::Input::GetMouseButtonDown(0) && !buttonTook;

    // The resume tap after a respawn; the same press may go on to throw below. The run is alive
    // again, so its next death is processed again.
    if (pressed && isContinue && isDeath) {
        isDeath = false;
        isContinue = false;
        onceTime = true;
    }
    if (eng::GameObject* hint = resumeHint.get()) hint->SetActive(isContinue && isDeath);

    // Head-up texts of the mode: the level's target and stars, or the endless records.
    if (g_endless.Get() == 1) {
        Show(gm->textBestDiamonds, IntText(gm->targetDiamondsInLevel).view());
        SetActive(gm->textBestDistance, false);
        if (eng::GameObject* stars = gm->listStarInGameplay.get()) {
            stars->SetActive(true);
            const int lit = StarsFor(gm->targetDiamondsInLevel, diamonds);
            for (int i = 0; i < 3; ++i)
                if (eng::Image* img = ComponentOfChild<eng::Image>(*stars, i))
                    img->sprite = i < lit ? gm->normalStar : gm->emtpyStar;
        }
    } else {
        if (eng::GameObject* stars = gm->listStarInGameplay.get()) stars->SetActive(false);
        Show(gm->textBestDistance, IntText(g_bestDistance.Get(), "M").view());
        Show(gm->textBestDiamonds, IntText(g_bestDiamonds.Get()).view());
        SetActive(gm->textBestDistance, true);
    }
    Show(gm->textTotalDiamonds, IntText(g_totalDiamonds.Get()).view());

    // A stopped run neither measures nor throws; its end is processed once.
    if (isDeath) {
        if (onceTime && !isFinish) ProcessDeath();
        return;
    }

    distance = WholeUnitsTowardZero(transform().position().x - firstPositionPlayer.x);
    Show(gm->textDistance, IntText(distance, "M").view());
    Show(gm->textDiamonds, IntText(diamonds).view());

    // A press that cut a rope this frame has cleared isClick already.
    if (pressed && count <= 1 && isClick) {
        if (const eng::Camera* cam = eng::Camera::main()) {
            if (SoundManager* sound = SoundManager::Instance) sound->PlayClickRight();
            const eng::Vec2 screen = eng::Input::mousePosition();
            const eng::Vec3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 0.f});
            CreateNodeAtPosition({world.x, world.y, 0.f});
            if (gm->isTutorial && gm->onceTimeStep1) {
                gm->statusTutorial = GameManager::StatusTutorial::Step2;
                gm->onceTimeStep1 = false;
            }
        }
    } else if (pressed && isClick) {
        // Two ropes out: the throw is refused, and the player sees so where the finger was.
        if (const eng::Camera* cam = eng::Camera::main()) {
            const eng::Vec2 screen = eng::Input::mousePosition();
            effects::TapRefused(cam->ScreenToWorldPoint({screen.x, screen.y, 0.f}));
        }
    }

    if (eng::Input::GetMouseButtonUp(0) && !buttonTook) isClick = true;

    // Hooks destroyed since the last frame leave the list; the order is kept.
    std::erase_if(listCircle, [](const eng::Ref<eng::GameObject>& h) { return !h; });

    // The secondary button drops the oldest hook; with none listed it does nothing.
    if (eng::Input::GetMouseButtonDown(1)) DropOldestHook();
}

void ThrowHook::CreateNodeAtPosition(eng::Vec3 position) {
    const eng::GameObject* prefab = hook.get();
    if (!prefab) return;
    const eng::Vec2 target = position.xy();
    eng::GameObject& clone = runtime().Clone(*prefab, transform().position(), 0.f);
    curHook = clone;
    if (auto* rope = clone.GetComponent<RopeScript>()) rope->destiny = target;
    ++count;
}

void ThrowHook::Inspect(eng::Fields& f) const {
    f("hook", hook)("listCircle", listCircle)("curHook", curHook)("count", count)("isClick", isClick)(
        "isDeath", isDeath)("isFinish", isFinish)("distance", distance)("diamonds", diamonds)("onceTime", onceTime)(
        "positionDeath", positionDeath)("gameObjectDeath", gameObjectDeath)("countDeath", countDeath)(
        "isContinue", isContinue)("flowBoxSR", flowBoxSR)("flowBoxSR2", flowBoxSR2)("flowBoxSR3", flowBoxSR3)(
        "particleSystem1", particleSystem1)("particleSystem2", particleSystem2)(
        "timeParticleSystem", timeParticleSystem)("firstPositionPlayer", firstPositionPlayer)("resumeHint", resumeHint);
}

}  // namespace game
