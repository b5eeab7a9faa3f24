/*
 * Compares, at the end of a frame, whether saving fails with whether the banner is showing, and
 * brings the two in line. Nothing is built until the first failure; after that the same objects
 * are switched on and off.
 */
#include "app/save_notice.h"

#include "engine/store/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace app {

void SaveNotice::OnEndOfFrame(eng::Runtime& rt) {
    const eng::Store* store = rt.store();
    // Either source is enough; without a store the platform's flag alone decides.
    const bool failing = (store && store->savesFailing()) || platformFailing_;
    eng::GameObject* banner = banner_.get();
    if (!banner) {
        if (!failing) return;
        eng::GameObject& root = rt.CreateObject(kObjectName);
        root.AddComponent<eng::Canvas>().sortingOrder = kSortingOrder;
        rt.KeepAcrossLoads(root);

        eng::GameObject& strip = rt.CreateObject("Banner", &root);
        auto& r = strip.AddComponent<eng::RectTransform>();
        r.anchorMin = {0.f, 0.f};  // the bottom edge, full width, clear of the purse and the records
        r.anchorMax = {1.f, 0.f};
        r.pivot = {0.5f, 0.f};
        // The anchors already span the width, so x adds nothing; with the pivot at the bottom, the
        // 84 units rise from the edge.
        r.sizeDelta = {0.f, 84.f};  // reference pixels
        auto& back = strip.AddComponent<eng::Image>();
        back.color = {0.55f, 0.08f, 0.10f, 0.88f};
        back.raycastTarget = false;

        eng::GameObject& label = rt.CreateObject("Text", &strip);
        label.AddComponent<eng::RectTransform>().Stretch(6.f);
        auto& text = label.AddComponent<eng::Text>();
        text.text = kText;
        text.fontSize = 42;
        text.color = eng::Color::White();
        banner_ = eng::Ref<eng::GameObject>(&root);
        banner = &root;
    }
    // Acts just on a change, not on every frame.
    if (banner->activeSelf() != failing) banner->SetActive(failing);
}

}  // namespace app
