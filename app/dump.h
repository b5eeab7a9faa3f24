// The runner's JSON dump of a frame: clock, scene, store, debug log and every object with the
// fields its components report.
#pragma once

#include <nlohmann/json.hpp>

namespace eng {
class Runtime;
class Store;
}  // namespace eng

namespace app {

nlohmann::json DumpFrame(const eng::Runtime& rt, const eng::Store* store);

}  // namespace app
