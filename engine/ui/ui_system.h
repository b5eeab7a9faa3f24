// The UI layer: draws the canvases over the world, owns the font, and turns pointer presses
// into button clicks.
//
//   eng::RenderSystem render;  ...  eng::UISystem ui(&render);
//   runtime.AddSubsystem(&input);   // input first: the UI reads this frame's presses
//   runtime.AddSubsystem(&ui);
//
// Frame: in the press phase (4, after physics), before presses reach colliders and before Update,
// the UI hit-tests this frame's primary press and release and runs the listeners of a clicked
// button, so the game's Update of that frame already sees what a handler changed. A press that
// goes down on an element that takes the pointer (a button, a panel, a modal's shade) is the UI's
// alone: no collider under it hears of it. Drawing happens in the RenderSystem's overlay, after
// the world.
//
// Hits: canvases are searched from the topmost (highest sortingOrder, then latest created), and
// inside a canvas from the last drawn element back; the first element that takes the pointer
// (an Image, or a Text with raycastTarget) wins, and the press goes to the nearest enabled Button
// on it or above it. Inactive objects and disabled components are neither drawn nor hit; a
// CanvasGroup fades its subtree and may let presses through it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

typedef struct _TTF_Font TTF_Font;

namespace eng {

class RenderSystem;
struct Fingerprint;  // engine/render/draw_context.h

class UISystem : public Subsystem {
public:
    // Asked of fontconfig when neither SetFontPattern nor SetFontFile chose a font.
    static constexpr const char* kDefaultFontPattern = "sans-serif:bold";
    static constexpr float kPressedShrink = 0.96f;  // size factor of a held button's subtree
    static constexpr Color kPressedTint{0.80f, 0.80f, 0.80f, 1.f};   // multiplies the target graphic
    static constexpr Color kDisabledTint{0.70f, 0.70f, 0.70f, 0.55f};  // the button and all on it

    // With a RenderSystem the UI takes its picture size from it and draws in its overlay; the
    // RenderSystem must outlive this object (construct it first). Without one (tests, tools) the picture size comes
    // from SetPictureSize and drawing is done by calling Draw.
    explicit UISystem(RenderSystem* render = nullptr);
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The typeface asked of fontconfig, as a fontconfig pattern ("Family:bold"); texts are
    // rasterized anew. A family that is not installed gets fontconfig's nearest, with a
    // diagnostic naming both.
    void SetFontPattern(std::string pattern);
    // A TrueType/OpenType file to use instead of the fontconfig match; texts are rasterized anew.
    void SetFontFile(std::filesystem::path file);
    // The font file in use: the one set, else fontconfig's best match for the pattern (looked up
    // once per process and pattern). Empty, with `error` set, when there is none; texts then
    // draw nothing.
    std::filesystem::path ResolveFont(std::string& error);

    void SetPictureSize(int screenW, int screenH);  // used only without a RenderSystem
    ui::CanvasSpace canvasSpace() const;

    // --- hits ----------------------------------------------------------------------------
    // The topmost element that takes the pointer at a screen point (pixels, top-left origin):
    // an Image or Text component, or null.
    Component* HitTest(Vec2 screen) const;
    // The button a press at this point goes to (interactable or not), or null.
    Button* ButtonAt(Vec2 screen) const;
    // The centre (screen pixels) of the button of the object named `name`: the object itself or
    // its first descendant, depth first, that has a Button. Looks at inactive objects too (a
    // hidden button still has a place; a press there just hits nothing). nullopt with `error`
    // for an unknown name, a name that several objects share, or no button.
    std::optional<Vec2> ButtonCentre(Runtime& rt, const std::string& name, std::string& error) const;
    Button* pressedButton() const { return pressed_.get(); }  // held down since a press on it
    // This frame's primary press or release belonged to a button (see Button::PointerTakenThisFrame).
    bool pointerTaken() const { return pointerTaken_; }

    // --- drawing ---------------------------------------------------------------------------
    struct DrawTarget {
        SDL_Renderer* renderer = nullptr;  // draws in screen pixels
        int screenW = 0, screenH = 0;      // the picture, screen pixels
        float pixelScale = 1.f;            // output pixels per screen pixel (high-DPI)
        RenderSystem* sprites = nullptr;   // source of sprite textures; null draws none
        Fingerprint* probe = nullptr;      // set: nothing is drawn, what would be is added to it
    };
    void Draw(const DrawTarget& target);
    // Text pictures made so far (tests and benchmarks watch the cache with it).
    uint64_t rasterizations() const { return rasterizations_; }
    // Drops every text picture (the RenderSystem's textures were reset, or its scale changed):
    // textures of the renderer now in use are destroyed, those of a renderer that went away are
    // forgotten. Texts are rasterized again at the next draw.
    void DropTextures();

    // --- Subsystem -------------------------------------------------------------------------
    // Before presses on colliders: a press that goes down on a UI element is claimed for the UI.
    void OnFrontPressPhase(Runtime& rt) override;
    void OnComponentAdded(Component& c) override;
    void OnComponentRemoved(Component& c) override;

private:
    struct TextPicture {
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        // Output pixels: the laid-out block of lines (what alignment places), and the part of it
        // that has ink, which is all the texture holds (blending transparent pixels costs as
        // much as blending ink on a software renderer).
        int boxW = 0, boxH = 0;
        int inkX = 0, inkY = 0, inkW = 0, inkH = 0;
        // What the picture was made from.
        std::string text;
        int pixelSize = 0;           // font em size, output pixels
        int wrapWidth = 0;           // output pixels, 0 = only at '\n'
        int align = 0;
        uint8_t r = 0, g = 0, b = 0;
        uint64_t fontGeneration = 0;
    };
    struct Tint {
        const Image* image;
        Color tint;
    };

    // Visits every shown object under the shown canvases in draw order, with its frame. With
    // `pressedLook` the subtree of a held button is drawn shrunk.
    // What the CanvasGroups above an object make of it.
    struct GroupLook {
        float alpha = 1.f;
        bool raycasts = true;
    };
    template <class F>
    void Walk(const ui::CanvasSpace& space, bool pressedLook, F&& visit) const;
    template <class F>
    void WalkObject(const GameObject& o, const ui::Frame& f, GroupLook look, bool pressedLook, F& visit) const;
    // `alpha`: the fade of the groups it is in; `dim`: on a button that is not interactable (the
    // disabled look).
    void DrawImage(const Image& img, const ui::Rect& screen, const ui::Rect& unscaled, float alpha,
                   const DrawTarget& t, bool dim);
    void DrawText(const Text& txt, const ui::Rect& screen, const ui::Rect& unscaled, Vec2 scale, float canvasScale,
                  float alpha, const DrawTarget& t, bool dim);
    bool Dimmed(const GameObject& o) const;  // o is, or is on, a shown button that is not interactable
    void Rasterize(const Text& txt, TextPicture& pic, SDL_Renderer* renderer);
    TTF_Font* FontAt(int pixelSize);
    void CloseFonts();
    void DestroyPicture(TextPicture& pic, SDL_Renderer* current);
    bool IsHit(const Component& c) const;
    // The nearest enabled Button on the hit element or above it, or null.
    static Button* ButtonOn(Component* hit);

    RenderSystem* render_ = nullptr;
    int pictureW_ = 0, pictureH_ = 0;

    // Registered components, by creation. Canvas order is sorted lazily.
    struct CanvasEntry {
        Canvas* canvas;
        uint64_t seq;
    };
    mutable std::vector<CanvasEntry> canvases_;  // sorted by (sortingOrder, seq) at each walk
    uint64_t nextSeq_ = 1;
    std::vector<Button*> buttons_;
    std::unordered_map<const Text*, TextPicture> pictures_;
    std::vector<TextPicture> graveyard_;  // textures of removed texts, destroyed at the next draw
    SDL_Renderer* lastRenderer_ = nullptr;
    uint64_t rasterizations_ = 0;
    std::vector<Tint> tints_;  // rebuilt every draw
    std::vector<const GameObject*> dimmed_;  // objects of non-interactable buttons, rebuilt every draw

    // Font.
    std::string fontPattern_ = kDefaultFontPattern;
    std::filesystem::path fontOverride_;  // SetFontFile
    std::map<int, TTF_Font*> fonts_;  // by em size in output pixels
    uint64_t fontGeneration_ = 1;
    bool ttfInit_ = false;

    // Press tracking.
    Ref<Button> pressed_;
    Ref<Button> refusedPress_;  // a press that went down on a button that is not interactable
    bool held_ = false;
    bool heldOnButton_ = false;  // the press being held went down on a button
    bool pointerTaken_ = false;  // this frame
    Vec2 pointer_{};
    bool showPressed_ = false;  // this draw: the held button is under the pointer
};

}  // namespace eng
