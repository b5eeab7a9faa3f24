// A banner across the bottom of the picture while progress is not reaching the save file (a full
// disk, a read-only folder, a lock another process keeps): a player never sees the store's
// messages on stderr. The banner is made the first time saving fails, kept across scene loads,
// and hidden again once saving works. It takes no presses, so the game below stays playable.
#pragma once

#include "engine/core/ref.h"
#include "engine/core/runtime.h"

namespace app {

class SaveNotice : public eng::Subsystem {
public:
    static constexpr const char* kObjectName = "SaveNotice";
    static constexpr const char* kText = "Progress is not being saved";
    static constexpr int kSortingOrder = 30000;  // over every canvas of the game

    void OnEndOfFrame(eng::Runtime& rt) override;
    // Saving fails below the store (a page whose browser storage is refused or full): the store
    // writes its files, but they do not last.
    void SetPlatformFailing(bool failing) { platformFailing_ = failing; }

private:
    eng::Ref<eng::GameObject> banner_;
    bool platformFailing_ = false;
};

}  // namespace app
