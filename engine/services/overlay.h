// The full-screen overlays the desktop stand-ins draw over the game (the video card, the
// leaderboards and achievements screens), built from the engine's own UI parts so that they
// are drawn, hit, dumped and clicked like any other UI.
//
// An open overlay holds the game's input (InputSystem::BeginModal): its backdrop covers every
// UI button under it and the game's own readers see no presses and no back key until it closes.
// Places are given as boxes: centre and size in reference pixels of the 1080×1920 canvas, the
// centre measured from the parent's top-left corner, y downward.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace eng::overlay {

inline constexpr int kSortingOrder = 1000;  // above every canvas of the game

struct Box {
    float x = 0.f, y = 0.f;  // centre, from the parent's top-left, y downward
    float w = 100.f, h = 100.f;
};

// The colours an overlay is drawn in. The game gives its own so that the stand-ins' screens
// match its art; the defaults are plain greys on black.
struct Palette {
    Color backdrop{0.f, 0.f, 0.f, 1.f};        // behind the whole screen
    Color text{1.f, 1.f, 1.f, 1.f};            // primary text
    Color secondary{0.72f, 0.72f, 0.72f, 1.f}; // captions, names
    Color muted{0.45f, 0.45f, 0.45f, 1.f};     // what is empty or not yet reached
    Color heading{1.f, 1.f, 1.f, 1.f};         // section headings
    Color figure{1.f, 1.f, 1.f, 1.f};          // the numbers that matter: the best score, the countdown
    Color success{0.55f, 0.9f, 0.55f, 1.f};    // what has been achieved
};

GameObject& AddGroup(Runtime& rt, GameObject& parent, std::string name, Box box);
Image& AddImage(Runtime& rt, GameObject& parent, std::string name, Box box, std::string asset,
                Color tint = Color::White());
Text& AddText(Runtime& rt, GameObject& parent, std::string name, Box box, std::string_view text, int fontSize,
              Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter);
// A round button (button_round.svg) with the close glyph.
Button& AddCloseButton(Runtime& rt, GameObject& parent, std::string name, Box box, std::function<void()> onClick);

// One overlay at a time: Open builds its root (a canvas above the game, kept across scene loads,
// with a backdrop of `backdrop` that takes the pointer, and "Frame": the 1080×1920 reference
// rectangle centred on the screen, which it returns for the overlay's contents) and takes the
// input; Close removes it
// (at the end of the frame) and gives the input back. The overlay may also go with the runtime:
// Forget, called from the owner's Subsystem::OnComponentRemoved, notices that.
class Screen {
public:
    GameObject& Open(Runtime& rt, std::string name, Color backdrop);
    void Close();
    bool open() const { return canvas_ != nullptr; }
    GameObject* root() const;
    // True when `c` was this overlay's canvas, which is going away: the overlay counts as closed.
    bool Forget(const Component& c);

private:
    void Release(Runtime& rt);
    Canvas* canvas_ = nullptr;  // the root's canvas while open (removals are reported before freeing)
};

}  // namespace eng::overlay
