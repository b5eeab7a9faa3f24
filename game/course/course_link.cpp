// The course generator's side of game/flow/course_link.h.
#include "game/flow/course_link.h"

#include "game/core/object_util.h"
#include "game/course/dynamic_map.h"

namespace game {

void ShowCourse(bool shown) {
    if (DynamicMap* map = DynamicMap::Instance) {
        SetActive(map->firstMainTrap, shown);
        map->gameObject().SetActive(shown);
    }
}

}  // namespace game
