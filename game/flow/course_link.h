// The controller's one use of the course generator, declared here so that flow/ needs nothing of
// course/ (defined with the generator, in game/course/course_link.cpp). A no-op while the scene
// has no generator.
#pragma once

namespace game {

// Hidden in the menu, shown in a run: the generator and its first segment (which stays gone once
// the generator has removed it).
void ShowCourse(bool shown);

}  // namespace game
