/*
 * Builds full-screen overlays from ordinary UI objects and holds the game's input while one is
 * open. The Add functions create a named child at its box and return the new part, so callers can
 * nest or adjust it. Screen::Open makes the canvas, backdrop and centred frame, and a set canvas_
 * is what marks the overlay as open. Close and Forget both end in Release, which gives the input
 * back.
 */
#include "engine/services/overlay.h"

#include "engine/input/input.h"

namespace eng::overlay {
namespace {

RectTransform& Place(GameObject& o, Box b) {
    auto& r = o.AddComponent<RectTransform>();
    r.anchorMin = r.anchorMax = {0.f, 1.f};  // the parent's top-left corner
    r.sizeDelta = {b.w, b.h};
    // Boxes count y downward but the UI counts it upward, hence the sign: a box at y 1820 sits at
    // -1820, which is 100 above the bottom of the 1920-high frame.
    r.anchoredPosition = {b.x, -b.y};
    return r;
}

}  // namespace

GameObject& AddGroup(Runtime& rt, GameObject& parent, std::string name, Box box) {
    GameObject& o = rt.CreateObject(std::move(name), &parent);
    Place(o, box);
    return o;
}

Image& AddImage(Runtime& rt, GameObject& parent, std::string name, Box box, std::string asset, Color tint) {
    GameObject& o = AddGroup(rt, parent, std::move(name), box);
    auto& img = o.AddComponent<Image>();
    img.sprite = {std::move(asset), {box.w, box.h}};
    img.color = tint;
    img.raycastTarget = false;  // decorations let the pointer through to the backdrop
    return img;
}

Text& AddText(Runtime& rt, GameObject& parent, std::string name, Box box, std::string_view text, int fontSize,
              Color color, TextAnchor alignment) {
    GameObject& o = AddGroup(rt, parent, std::move(name), box);
    auto& t = o.AddComponent<Text>();
    t.SetText(text);
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = alignment;
    return t;
}

Button& AddCloseButton(Runtime& rt, GameObject& parent, std::string name, Box box, std::function<void()> onClick) {
    GameObject& o = AddGroup(rt, parent, std::move(name), box);
    auto& img = o.AddComponent<Image>();
    img.sprite = {"button_round", {box.w, box.h}};
    auto& b = o.AddComponent<Button>();
    b.AddListener(std::move(onClick));
    const float icon = box.w * 0.5f;
    // Half the button's size and centred on it: a 150 box gets a 75 icon at (75, 75). AddImage
    // makes it ignore the pointer, so clicks reach the button.
    AddImage(rt, o, "Icon", {box.w * 0.5f, box.h * 0.5f, icon, icon}, "icon_close");
    return b;
}

GameObject& Screen::Open(Runtime& rt, std::string name, Color backdrop) {
    // Reopening first closes the old overlay, so its BeginModal is paired before the next one.
    Close();
    GameObject& root = rt.CreateObject(std::move(name));
    rt.KeepAcrossLoads(root);  // a load under the overlay must not take it away with its input
    auto& canvas = root.AddComponent<Canvas>();
    canvas.sortingOrder = kSortingOrder;
    GameObject& shade = rt.CreateObject("Backdrop", &root);
    shade.AddComponent<RectTransform>().Stretch();
    auto& img = shade.AddComponent<Image>();
    img.color = backdrop;
    img.raycastTarget = true;
    canvas_ = &canvas;
    if (InputSystem* in = rt.GetSubsystem<InputSystem>()) in->BeginModal();
    // The overlay's places are the reference rectangle's: keep it in the middle of a canvas that
    // is taller or wider than it (phones and tablets of other shapes).
    GameObject& frame = rt.CreateObject("Frame", &root);
    auto& r = frame.AddComponent<RectTransform>();
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    r.sizeDelta = {Canvas::kReferenceWidth, Canvas::kReferenceHeight};
    return frame;
}

GameObject* Screen::root() const { return canvas_ ? &canvas_->gameObject() : nullptr; }

void Screen::Close() {
    if (!canvas_) return;
    // Fetched first because Release clears canvas_, the only way to the runtime from here.
    Runtime& rt = canvas_->runtime();
    rt.Destroy(canvas_->gameObject());
    Release(rt);
}

bool Screen::Forget(const Component& c) {
    // After Close canvas_ is already null, so the later removal of that canvas does not match and
    // EndModal is not called a second time.
    if (!canvas_ || &c != canvas_) return false;
    Release(c.runtime());
    return true;
}

void Screen::Release(Runtime& rt) {
    canvas_ = nullptr;
    if (InputSystem* in = rt.GetSubsystem<InputSystem>()) in->EndModal();
}

}  // namespace eng::overlay
