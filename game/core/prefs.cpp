/*
 * Forwards each call to the store of the runtime current at that moment, looked up again every
 * time, so a change of runtime takes effect on the next call. Calls made without a store there all
 * share one fallback, which lasts as long as the process.
 */
#include "game/core/prefs.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"

namespace game::prefs {
namespace {
eng::Store& TheStore() {
    // A runtime without a store (some tests) still answers: from a memory-only store.
    static eng::Store fallback;
    eng::Runtime* rt = eng::Runtime::Current();
    if (rt && rt->store()) return *rt->store();
    return fallback;
}
}  // namespace

int GetInt(std::string_view key) { return TheStore().GetInt(key); }
int GetInt(std::string_view key, int fallback) { return TheStore().GetInt(key, fallback); }
void SetInt(std::string_view key, int value) { TheStore().SetInt(key, value); }
int AddInt(std::string_view key, int delta) {
    // Summed as long long because the int sum could overflow: 2147483647 plus 100 is 2147483747
    // here, and the clamp stores 2147483647.
    const long long sum = static_cast<long long>(GetInt(key)) + delta;
    const int value = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
    SetInt(key, value);
    return value;
}
std::string GetString(std::string_view key) { return TheStore().GetString(key); }
std::string_view PeekString(std::string_view key) { return TheStore().PeekString(key); }
void SetString(std::string_view key, std::string_view value) { TheStore().SetString(key, value); }
uint64_t Version() { return TheStore().version(); }

}  // namespace game::prefs
