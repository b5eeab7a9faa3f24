// Null-safe helpers for the scene references of the controller: a reference the scene left
// empty, or whose object is gone, is skipped.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/graphics.h"

namespace game {

inline void SetActive(const eng::Ref<eng::GameObject>& o, bool active) {
    if (eng::GameObject* p = o.get()) p->SetActive(active);
}

inline bool IsActive(const eng::Ref<eng::GameObject>& o) {
    const eng::GameObject* p = o.get();
    return p && p->activeSelf();
}

inline void SetText(const eng::Ref<eng::Text>& t, std::string_view s) {
    if (eng::Text* p = t.get()) p->SetText(s);
}

inline eng::GameObject* ChildOf(eng::GameObject* o, int index) {
    return o ? o->transform().GetChild(index) : nullptr;
}

template <class T>
T* ComponentOn(eng::GameObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace game
