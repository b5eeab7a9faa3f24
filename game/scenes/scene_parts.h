// The pieces the scenes share: the sound manager, the camera rig, the background, the player,
// the course's drawn pieces and the frame-rate counter. Each builder creates one named object
// (with its children) and returns it; the scene builders wire them to the game controller.
#pragma once

#include <string>

#include "engine/core/runtime.h"

namespace game::parts {

// Camera sizes (world units, half the view's height) a scene opens with: the controller zooms
// from here (3) to 5.6 for a run and 4.6 for the tutorial.
inline constexpr float kOpeningCameraSize = 3.f;
inline constexpr float kCameraZ = -10.f;  // the camera looks along +z at the world plane z = 0

// "SoundManager": the audio source both clicks share, the clips, and the coin template (a child,
// so it survives scene loads with the manager and goes with a duplicate that removes itself).
eng::GameObject& BuildSoundManager(eng::Runtime& rt);

// "MainCamera", tagged "MainCamera", with its six children: 0 "particle" (the motes the
// controller lowers during a run), 1-3 ambient dust, 4 and 5 the colour sparks the player
// recolours. The follow target is set by the scene.
eng::GameObject& BuildCamera(eng::Runtime& rt);

// "background": the picture behind everything and the pick of one of the 13 pictures, each with
// its scale before and after the zoom-out of a run. Follows `target`.
eng::GameObject& BuildBackground(eng::Runtime& rt, eng::GameObject& target);

// "Player", tagged "Player": the body (dynamic, from player_templates.h) and its five drawn
// parts: 0 "Body", 1 "Face", 2 "Rim", 3 "Underglow", 4 "Eyes" (2-4 take the worn colour), and
// the hook thrower with the rope templates.
eng::GameObject& BuildPlayer(eng::Runtime& rt, eng::Vec3 at);

// "CanvasFPS": the frame rate in the bottom-left corner.
eng::GameObject& BuildFrameRate(eng::Runtime& rt);

// --- the course -------------------------------------------------------------------------------

// A trap segment: centre at `at`, children 0 "TopTrap" (a spinning saw hanging on a post) `gap`
// units above the centre and 1 "BottomTrap" (a spike ball on a post) `gap` below, both lethal
// and the segment their parent; then five diamonds in and before and after the gap. A blue block
// orbits the saw. The segment drifts down and left at the game speed (ObjectMovement2).
eng::GameObject& BuildTrapSegment(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec3 at,
                                  float gap);
// The same as a template, for the course generator to clone.
eng::GameObject& BuildTrapTemplate(eng::Runtime& rt, std::string name, float gap);
// A diamond (Coin): picture, trigger box and a halo that copies the picture.
eng::GameObject& BuildDiamond(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec2 at);
// The finish gate (FinishGame): picture and trigger band, drifting with the course.
eng::GameObject& BuildFinishLine(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec3 at);
// A lethal laser floor of `beams` beams end to end (7.8 units each, wider than a run's view) and
// a lethal spiked ceiling (9 units), both centred on `at`, both roots. Named with "DeathObject",
// a bound keeps under or over the player and sinks at the game speed.
eng::GameObject& BuildLaserFloor(eng::Runtime& rt, std::string name, eng::Vec3 at, int beams = 1);
eng::GameObject& BuildSpikeCeiling(eng::Runtime& rt, std::string name, eng::Vec3 at);

}  // namespace game::parts
