/*
 * Moves the hazards of a run and handles what the player touches: deadly objects, coins and the
 * finish line. The player's isDeath flag ties these together: a deadly touch sets it, after which
 * the hazards driven by the game speed stand still and neither a second death nor a win is
 * accepted. Coins add to the player's running count, which the finish line banks before it shows
 * the result. Touches in the tutorial take their own branches and leave the run's results alone.
 */
#include "game/course/hazards.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "game/core/keys.h"
#include "game/core/object_util.h"
#include "game/core/prefs.h"
#include "game/core/scene_names.h"
#include "game/course/main_camera.h"
#include "game/effects/impact.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"
#include "game/services/sound_manager.h"

namespace game {

namespace {
constexpr std::string_view kPlayerTag = "Player";
constexpr std::string_view kObjectTag = "Object";
constexpr float kDegToRad = 0.017453292f;

// The game speed, or 0 while the run is stopped (dead, or the level won).
float HazardSpeed() {
    // A missing player does not stop the hazards; a missing controller does, since the speed comes
    // from it.
    const GameManager* gm = GameManager::Instance;
    const ThrowHook* player = ThrowHook::Instance;
    if (!gm || (player && player->isDeath)) return 0.f;
    return gm->speedGame;
}
}  // namespace

// --- DeathObject --------------------------------------------------------------------------------

void DeathObject::Update() {
    speed = HazardSpeed();
    // The name need only contain kFollowerName. Other deadly objects refresh their speed above and
    // are not moved here.
    if (gameObject().name.find(kFollowerName) == std::string::npos) return;
    const ThrowHook* player = ThrowHook::Instance;
    if (!player) return;
    const eng::Vec3 at = transform().position();
    // Takes the player's x outright, so it stays in line with the player, and sinks by speed times
    // dt: 0.06 units at speed 3 and a 0.02 s frame. After a death the speed is 0 and the height
    // holds.
    transform().SetPosition({player->transform().position().x, at.y - speed * eng::Time::deltaTime(), at.z});
}

void DeathObject::OnCollisionEnter2D(const eng::Collision2D& collision) {
    GameManager* gm = GameManager::Instance;
    ThrowHook* player = ThrowHook::Instance;
    if (!gm) return;
    // Tested before the tag, so in the tutorial a collision with any object reloads the scene.
    if (gm->isTutorial) {
        runtime().LoadScene(kTutorialSceneName);
        return;
    }
    const eng::GameObject* other = collision.other.get();
    // The isDeath test makes a death count once; touching two hazards together would otherwise
    // repeat the shake, the effect and the result screen.
    if (!player || !other || other->tag != kPlayerTag || player->isDeath) return;
    player->isDeath = true;
    // Started on the camera's object, so the shake does not depend on this hazard staying alive.
    if (MainCamera* cam = MainCamera::Instance) cam->gameObject().StartRoutine(cam->ShakeInSeconds(kShakeSeconds));
    effects::Death(player->transform().position());
    SetActive(gm->canvasResult, true);
    player->gameObjectDeath = gameObject();
}

void DeathObject::Inspect(eng::Fields& f) const { f("speed", speed); }

// --- ObjectMovement -----------------------------------------------------------------------------

void ObjectMovement::Start() {
    // The world position at the start is the centre of the swing for Type1 and Type2. It is not
    // updated later, so the bounds stay put even if a parent moves.
    beforePosition = transform().position();
    speed = static_cast<float>(eng::Random::Range(kMinSpeed, kMaxSpeed));
}

void ObjectMovement::Update() {
    const float dt = eng::Time::deltaTime();
    eng::Transform& t = transform();
    // Only the moves along a path read the world position (a spinner turns in place: for a part
    // of a drifting segment the position costs the whole chain's matrices every frame).
    const bool travels = typeMovementMain == TypeMovementMain::Type1 || typeMovementMain == TypeMovementMain::Type2 ||
                         typeMovementMain == TypeMovementMain::RotationAtPoint;
    eng::Vec3 at = travels ? t.position() : eng::Vec3{};
    // One axis of an oscillation: move toward the bound of `action`, or turn at it (no move then).
    auto oscillate = [&](float& v, float centre) {
        if (action == Action::Action1) {
            // The bound is tested before the step, so a swing can pass it by up to one step. With
            // centre 0, distance 2 and a step of 0.06, v goes from 1.98 to 2.04, the next frame
            // only turns, and the one after returns to 1.98.
            if (v < centre + distance)
                v += speed * dt;
            else
                action = Action::Action2;
        } else {
            if (v > centre - distance)
                v -= speed * dt;
            else
                action = Action::Action1;
        }
    };
    switch (typeMovementMain) {
        case TypeMovementMain::Type1:
            oscillate(at.y, beforePosition.y);
            t.SetPosition(at);
            break;
        case TypeMovementMain::Type2:
            oscillate(at.x, beforePosition.x);
            t.SetPosition(at);
            break;
        case TypeMovementMain::RotationAtPoint:
            // The parent's position is the pivot; an object without a parent does not orbit.
            if (const eng::GameObject* parent = t.parent()) {
                const eng::Vec3 pivot = parent->transform().position();
                const float turn = kOrbitDegrees * dt;
                const float c = std::cos(turn * kDegToRad), s = std::sin(turn * kDegToRad);
                const float dx = at.x - pivot.x, dy = at.y - pivot.y;
                // Rotates the offset from the pivot, keeping its length: an offset of (1, 0)
                // turned by 90 degrees becomes (0, 1). Working from the current offset lets the
                // orbit go along with a moving parent.
                t.SetPosition({pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy, at.z});
                // Turning the object by the same angle keeps the same side facing the pivot.
                t.Rotate(turn);
            }
            break;
        case TypeMovementMain::Type3:
        case TypeMovementMain::Type4:
            break;
    }
    // Independent of the path: Type3 and Type4 can still spin in place, and an orbiting object
    // gets this turn on top of its orbit's.
    if (movementObject == TypeMovementObject::Rotation) t.Rotate(kSpinDegrees * dt);
}

void ObjectMovement::OnCollisionEnter2D(const eng::Collision2D& collision) {
    const eng::GameObject* other = collision.other.get();
    if (!other || other->tag != kObjectTag) return;
    // Bumping into a tagged object reverses the swing before its bound. Only Type1 and Type2 read
    // the action, so the other movements are unaffected.
    action = action == Action::Action1 ? Action::Action2 : Action::Action1;
}

void ObjectMovement::Inspect(eng::Fields& f) const {
    f("typeMovementMain", typeMovementMain)("action", action)("beforePosition", beforePosition)(
        "distance", distance)("speed", speed)("movementObject", movementObject);
}

// --- ObjectMovement2 ----------------------------------------------------------------------------

void ObjectMovement2::Start() { speed = 1.f; }

void ObjectMovement2::Update() {
    speed = HazardSpeed();
    const float step = speed * eng::Time::deltaTime();
    const eng::Vec3 at = transform().position();
    // Equal steps on both axes give a diagonal down to the left, so the distance covered is about
    // 1.41 times the step.
    transform().SetPosition({at.x - step, at.y - step, at.z});
}

void ObjectMovement2::Inspect(eng::Fields& f) const { f("speed", speed); }

// --- Coin ---------------------------------------------------------------------------------------

void Coin::OnTriggerEnter2D(eng::GameObject& other) {
    // Counted once: a second touch before the end of the frame finds the coin on its way out.
    if (other.tag != kPlayerTag || gameObject().markedForDestroy()) return;
    if (SoundManager* sound = SoundManager::Instance) sound->PlaySoundCoin();
    effects::Diamond();
    // Raises only the player's own count; the finish line banks it later through BankDiamonds.
    if (ThrowHook* player = ThrowHook::Instance) ++player->diamonds;
    runtime().Destroy(gameObject());
}

// --- FinishGame ---------------------------------------------------------------------------------

void FinishGame::OnTriggerEnter2D(eng::GameObject& other) {
    GameManager* gm = GameManager::Instance;
    ThrowHook* player = ThrowHook::Instance;
    if (!gm) return;
    if (gm->isTutorial) {
        prefs::SetString(keys::Tutorial, "OK");
        SetActive(gm->canvasFinishTutorial, true);
        return;
    }
    // A player who is already dead cannot win by sliding into the finish line.
    if (!player || other.tag != kPlayerTag || player->isDeath) return;
    // A run continued after a death banked its earlier diamonds then: only the rest go in now.
    const int banked = player->BankDiamonds();
    // Receives the amount just banked, which is why the banking comes first.
    gameObject().StartRoutine(gm->ShowTradeDiamonds(banked));
    effects::LevelWon();
    SetActive(gm->canvasResult, true);
    player->ShowFinshGameCanvas(true);
}

// --- OutlineAnimation ---------------------------------------------------------------------------

void OutlineAnimation::Awake() { mySR = gameObject().GetComponent<eng::SpriteRenderer>(); }

void OutlineAnimation::Update() {
    const eng::SpriteRenderer* from = mainSR.get();
    eng::SpriteRenderer* to = mySR.get();
    // Copied every frame so the outline keeps up when the main sprite changes; if either renderer
    // is gone, nothing is copied.
    if (from && to) to->sprite = from->sprite;
}

void OutlineAnimation::Inspect(eng::Fields& f) const { f("mainSR", mainSR)("mySR", mySR); }

}  // namespace game
