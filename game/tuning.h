// The game's tuning, in one table: every number that sets how the game plays, looks in motion or
// costs, with its unit and the reason for it. Components keep their short names for these
// (GameManager::kContinuePrice, AdManager::kRewardDiamonds, swing::kPlayerRadius, ...) as
// aliases of the values here, and labels the player reads are built from them, so a change here
// is a change everywhere.
//
// Left where they are: the course generator's segment scales and offsets (game/course/
// dynamic_map.h), the background's follow (game/course/background.h) and the demo player's
// scoring (game/player/autoplayer.h), each a table of its own next to the code it shapes.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/types.h"

namespace game::tuning {

// --- the run --------------------------------------------------------------------------------
inline constexpr int kContinuePrice = 200;        // diamonds for a continue; allowed from exactly 200
inline constexpr int kRewardDiamonds = 100;       // diamonds a watched 100-diamond video adds (the
                                                  // ad network's own amount is ignored)
inline constexpr int kColourPrice = 1000;         // diamonds, the same for every colour of the shop
inline constexpr float kEndlessDistance = 1e14f;  // metres: an endless course never reaches its end
inline constexpr double kTradeDiamondsSeconds = 3.0;  // game time the purse-change notice shows

// Endless hazard speed by the distance covered: steps of 30 m, each bound inclusive (30 m still
// runs at 0.5, 31 m at 0.6); past the last bound the last speed holds.
struct SpeedStep {
    int upToMetres;
    float speed;  // world units per second
};
inline constexpr std::array<SpeedStep, 8> kEndlessSpeeds{{
    {30, 0.5f}, {60, 0.6f}, {90, 0.7f}, {120, 0.8f}, {150, 0.9f}, {180, 1.0f}, {210, 1.1f}, {240, 1.2f},
}};
inline constexpr float kEndlessTopSpeed = 1.3f;  // world units per second, beyond 240 m

// --- camera and transitions -----------------------------------------------------------------
inline constexpr float kMenuCameraSize = 3.f;      // world units, half-height of the view: close on
                                                   // the hanging player in the menu
inline constexpr float kRunCameraSize = 5.6f;      // toward which a run's transition zooms out
inline constexpr float kTutorialCameraSize = 4.6f; // the tutorial's, closer: fewer things in view
inline constexpr float kTransitionSeconds = 2.f;   // real time of both zooms
inline constexpr float kBackgroundZ = -5.f;        // local z scale the transitions write
inline constexpr float kParticleRunY = -4.154076f; // world units: the decorative particles' height in a run
inline constexpr float kShakeSeconds = 1.f;        // real time a lethal contact shakes the camera
inline constexpr float kShakeAmplitude = 0.5f;     // world units, each of x and y

// --- the end of a run -----------------------------------------------------------------------
// The result panel waits while the end plays (the hit, the shake, the fall), then comes in.
inline constexpr float kResultDelaySeconds = 0.7f;  // real time from the death to the first sight
inline constexpr float kResultFadeSeconds = 0.25f;  // real time of the fade and grow that follow
inline constexpr float kResultFromScale = 0.85f;    // the panel's scale as the fade starts
// Where the hooks go, from where they are thrown (world units).
inline constexpr eng::Vec2 kOpeningHookOffset{0.75f, 2.15f};  // the menu's rope: above and ahead
inline constexpr eng::Vec2 kRespawnHookOffset{-0.75f, 1.5f};  // a respawn's, from the trap: a
                                                              // little behind it, up in its gap

// --- the swing ------------------------------------------------------------------------------
// Rigid-link pendulum periods at this gravity: 3.3 s for a 4-unit rope, 2.3 s for a 2-unit one
// (gravity 9.81 × kGravityScale).
inline constexpr float kPlayerMass = 1.f;             // kg
inline constexpr float kGravityScale = 1.5f;          // livelier than 1 g on a phone-sized view
inline constexpr float kPlayerLinearDamping = 0.05f;  // 1/s: a swing keeps most of its energy
inline constexpr float kPlayerAngularDamping = 1.f;   // 1/s: a free body's spin settles
inline constexpr float kPlayerRadius = 0.24f;         // world units: the solid shell of the body art
// The rope's knot: light, so the rope hangs from the hook like a rope and not a second weight.
inline constexpr float kNodeMass = 0.1f;              // kg
inline constexpr float kNodeAngularDamping = 1.f;     // 1/s
// Presses: the hook's own circle is larger than its picture so a finger finds it, and the rope's
// press box is wider than its line and reaches past both ends for the same reason.
inline constexpr float kHookPressRadius = 0.35f;      // world units
inline constexpr float kRopeBoxWidth = 0.7f;          // world units across the rope
inline constexpr float kRopeBoxOverhang = 0.5f;       // world units past each end
// The rope's look.
inline constexpr float kRopeWidth = 0.08f;            // world units
inline constexpr float kRopeTile = 0.64f;             // world units along the rope per texture repeat

// --- hazards and pickups --------------------------------------------------------------------
inline constexpr float kOrbitDegrees = 50.f;  // per second, counter-clockwise: an orbiting block
inline constexpr float kSpinDegrees = 100.f;  // per second, counter-clockwise: a spinning saw
inline constexpr int kMinMoveSpeed = 1;       // a moving hazard's speed is drawn over [1, 6) at
inline constexpr int kMaxMoveSpeed = 6;       // start-up, world units per second
inline constexpr double kCoinSeconds = 1.5;   // game time a coin sound's clone lives

// --- colours --------------------------------------------------------------------------------
// The sparks' colours (RRGGBB): the camera's particles take one at random every
// kSparkRecolourSeconds; they are also the shop's first eight colours, in this order.
inline constexpr std::array<std::string_view, 8> kSparkColours{
    "FFFFFF", "3BFFED", "41FF3B", "FFFB3B", "FFA23B", "FF3B3F", "FF3BEF", "3B62FF",
};
inline constexpr float kSparkRecolourSeconds = 0.2f;  // game time

}  // namespace game::tuning
