// A clickable UI element. The UISystem sends it presses: a click fires when the primary button
// goes up over the same button that it went down on, while the button is shown, enabled and
// interactable, and nothing that takes the pointer covers it.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphics.h"

namespace eng {

class Button : public ComponentOf<Button> {
public:
    static constexpr std::string_view kTypeName = "Button";

    // false: presses are taken (the button still covers what lies under it) but nothing fires
    // (only the refused listeners), and the button is drawn dimmed with everything on it.
    bool interactable = true;
    // The image that shows the disabled and pressed looks; set at Awake to the Image on the
    // same object when left null.
    Ref<Image> targetGraphic;

    Button() = default;
    // Cloning copies the fields but not the listeners: they were added by code at run time and
    // belong to the object they were added to, so a clone gets its own.
    Button(const Button& other)
        : ComponentOf<Button>(other), interactable(other.interactable), targetGraphic(other.targetGraphic) {}

    // Listeners run in the order added, inside the frame's press phase (after physics, before
    // Update). A listener may add or remove listeners; the change applies from the next click.
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    // Run instead when a click lands on the button while it is not interactable (a locked level
    // can answer that it is locked). In the press phase too.
    void AddRefusedListener(std::function<void()> listener) { refused_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Whether this frame's primary press went down on a button (interactable or not), or this
    // frame's release ended a press that began on one: such edges are the UI's, and world input
    // (a tap that throws, a release that re-arms) leaves them alone. Valid from the press phase on.
    static bool PointerTakenThisFrame();

    // The image the looks apply to: targetGraphic, else the Image on this object (may be null).
    Image* graphic() const;

    void Awake() override;
    void Inspect(Fields& f) const override { f("interactable", interactable)("targetGraphic", targetGraphic); }
    bool ScreenRect(float& x, float& y, float& w, float& h) const override;

private:
    friend class UISystem;
    void Fire();
    void FireRefused();

    std::vector<std::function<void()>> listeners_;
    std::vector<std::function<void()>> refused_;
};

}  // namespace eng
