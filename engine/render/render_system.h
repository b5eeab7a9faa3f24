// The drawing layer on SDL2: the window and its renderer, or headless an offscreen software
// renderer made when a screenshot is due; the sprite texture cache; the frame's draw order.
//
//   eng::RenderSystem render;          // outlives the Runtime it is added to
//   eng::Runtime rt;
//   rt.AddSubsystem(&render);          // before scenes are loaded: it tracks cameras and renderers
//   render.Open({assetDir, 720, 1280, /*headless=*/true}, error);
//   ...
//   render.Screenshot("frame.png", error);
//
// Screen pixels: the picture is pixelWidth() x pixelHeight() screen pixels (the --size), origin
// top-left. In a window it is scaled to fit and centred with bars (ViewLayout); while drawing, the
// renderer's viewport and scale are set so that overlays draw in screen pixels directly, and
// textures made at pixelScale() times their screen size land 1:1 on output pixels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/software_blit.h"
#include "engine/render/view_layout.h"
#include "engine/render/window_placement.h"

namespace eng {

class Camera;
class Renderer;
struct Fingerprint;

class RenderSystem : public Subsystem {
public:
    struct Config {
        std::filesystem::path assetDir;  // holds <asset>.svg
        int width = 720, height = 1280;  // picture size, screen pixels
        bool headless = false;
        bool hidden = false;             // window mode: the window stays hidden until ShowWindow
    };

    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Window mode initialises SDL's video, opens a resizable high-DPI window of width x height and
    // its renderer (hardware with vsync when there is one, else software). Headless creates
    // nothing until a screenshot is due and needs no display. False with `error` set on failure.
    bool Open(const Config& config, std::string& error);
    void Close();
    bool isOpen() const { return open_; }
    bool headless() const { return config_.headless; }

    int pixelWidth() const { return config_.width; }
    int pixelHeight() const { return config_.height; }
    // Output pixels per screen pixel (1 headless; the window's fit scale times its DPI scale).
    float pixelScale() const { return layout_.scale; }
    const ViewLayout& layout() const { return layout_; }
    // Window coordinates (mouse events) to screen pixels, through the letterbox.
    Vec2 WindowToScreen(Vec2 window) const { return layout_.WindowToScreen(window); }
    // Tests of input mapping: a window layout without a window.
    void SetLayoutForTests(const ViewLayout& l) { layout_ = l; }

    SDL_Renderer* sdl() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    bool vsync() const { return vsync_; }

    // assets/<asset>.svg rasterized to fit pixelW x pixelH output pixels (stretched to that box
    // when the SVG has a viewBox), cached by (asset, size). Null when the file is missing or does
    // not parse (said once in the diagnostics), or while there is no renderer.
    SDL_Texture* SpriteTexture(const std::string& asset, int pixelW, int pixelH);
    // Large pictures are kept in tiles of at most kTileSide x kTileSide output pixels, made only
    // where they show: tile (col, row) of `asset` rasterized whole at pixelW x pixelH covers its
    // pixels [col, col + 1) x [row, row + 1) times kTileSide. Null past the picture's edge, or as
    // for SpriteTexture.
    static constexpr int kTileSide = 512;
    SDL_Texture* SpriteTile(const std::string& asset, int pixelW, int pixelH, int col, int row);
    // A window's software renderer turns a picture anew on every rotated copy (a surface made,
    // turned and freed per call). Turned copies are kept instead: `asset` served at pixelW x
    // pixelH, turned clockwise on the screen by turn/steps of a full turn (after a mirror top to
    // bottom when `mirrored`), cut to its ink. `ink` receives where that lies, in output pixels
    // from the turned picture's centre. Null when nothing shows or it cannot be made.
    struct Turn {
        int steps = 1, index = 0;
        bool mirrored = false;
        bool operator<(const Turn& o) const {
            return std::tie(steps, index, mirrored) < std::tie(o.steps, o.index, o.mirrored);
        }
    };
    SDL_Texture* TurnedTexture(const std::string& asset, int pixelW, int pixelH, Turn turn, SDL_FRect& ink);
    // Whether a software window draws `asset` rotated from turned copies: while most of its draws
    // find theirs already made (a swinging body comes back to its angles). Once more than half of
    // a window of kTurnWindow draws has had to make one (spinning saws meet ever new angles, and
    // making one costs several copies), SDL turns each copy itself for the next kDirectDraws,
    // doubled after each such window in a row up to kMaxDirectDraws. CountTurn tells of a draw:
    // from a copy (`made` when it had to be made), or `direct`ly by SDL.
    bool KeepsTurns(const std::string& asset) const;
    void CountTurn(const std::string& asset, bool made, bool direct = false);
    static constexpr int kTurnWindow = 32, kDirectDraws = 120, kMaxDirectDraws = 960;
    // A software window only: `asset` served at pixelW x pixelH drawn to `dst` (screen pixels)
    // turned `angle` degrees clockwise (mirrored top to bottom first when `mirrored`), colour
    // and alpha modulated by `c`, with nearest texels blended straight into the window's picture
    // in one pass (SDL's software RenderCopyEx makes, turns and blends a surface per call). The
    // picture's pixels are kept beside its texture while it is. False, drawing nothing, where it
    // cannot: the caller draws it with SDL.
    bool BlendTurned(const std::string& asset, int pixelW, int pixelH, const SDL_FRect& dst, double angle,
                     bool mirrored, SDL_Color c);
    // A software window only: `asset` served at pixelW x pixelH copied upright to `dst` (screen
    // pixels) texel for pixel, blended as SDL blends it, straight into the window's picture from
    // its ink's runs (transparent pixels skipped, opaque ones copied), kept beside its texture
    // while it is. False, drawing nothing, where it cannot (another size shown: SDL scales).
    bool BlendUpright(const std::string& asset, int pixelW, int pixelH, const SDL_FRect& dst, SDL_Color c);
    // A software window only: the opaque texture `t`'s texels `src` copied unblended, texel for
    // pixel, their corner at output pixel (x, y) of the picture (from its top-left corner),
    // within the clip: the bytes SDL's copy with SDL_BLENDMODE_NONE writes, with plain stores
    // (CopyPixels). False, drawing nothing, where it cannot.
    bool CopyOpaque(SDL_Texture* t, const SDL_Rect& src, int x, int y);
    // A software window only: the texture `t` drawn as textured triangles (`idx`: three vertex
    // indices each; positions in screen pixels, all vertices one colour), blended straight into
    // the window's picture in one pass with nearest texels (BlendTriangles; SDL's software
    // geometry costs several times as much). False, drawing nothing, where it cannot.
    bool BlendGeometry(SDL_Texture* t, const SDL_Vertex* v, int vertices, const int* idx, int indices);
    // True when `asset` can be cut into tiles (its SVG has a viewBox).
    bool Tileable(const std::string& asset);
    // True for a SpriteTexture whose every pixel is opaque: it may be copied without blending.
    bool IsOpaque(SDL_Texture* t) const { return opaque_.count(t) != 0; }
    // A software window: the window's picture is drawn with the CPU, frame after frame.
    bool softwareWindow() const { return software_ && !config_.headless; }
    // A software window only: `rect` (screen pixels) filled with c.rgb blended at c.a, as copies
    // of an opaque tile of that colour at the picture's alpha (SDL blends a copy at one alpha
    // several times as fast as a translucent fill; the result differs from the fill's by at
    // most a level). False, drawing nothing, where it cannot: the caller fills.
    bool BlendRect(const SDL_FRect& rect, SDL_Color c);
    // A round soft dot, white with alpha falling to 0 at the rim, `pixels` across (particles).
    SDL_Texture* SoftDotTexture(int pixels);

    // Called after the world is drawn, in order of registration, with the viewport and scale set
    // for screen pixels. While probe() is set, an overlay draws nothing and adds to the
    // fingerprint what it would have drawn with.
    void AddOverlay(std::function<void(RenderSystem&)> draw);
    // Textures were lost (device or render-targets reset) or must be made again at a new
    // pixelScale(): whoever keeps textures drops them.
    void AddTextureResetListener(std::function<void()> listener);

    // Draws the current state (world and overlays) and writes it as PNG: headless from the
    // offscreen surface (pixelWidth x pixelHeight), in a window the picture read back from the
    // renderer (output pixels, bars excluded).
    bool Screenshot(const std::string& pngPath, std::string& error);
    // Headless: draws the current state into the offscreen surface (made on first use).
    bool DrawOffscreen(std::string& error);
    SDL_Surface* offscreenSurface() const { return surface_; }

    // Window mode: size, DPI and device-reset events. Other events are ignored.
    void HandleEvent(const SDL_Event& e);
    void ToggleFullscreen();
    // Window mode: places the window and shows it. `remembered` wins while it still lies on a
    // display (moved and shrunk to fit the one it overlaps most); otherwise with `fitToDisplay`
    // it takes the picture's aspect within kWindowFitShare of its display's usable area, else it
    // keeps the picture's size, centred.
    void ShowWindow(const std::optional<WindowPlacement>& remembered, bool fitToDisplay);
    // The window as it is now: its rectangle when last neither full screen nor maximized, and
    // whether it is full screen. What a later ShowWindow takes as `remembered`.
    WindowPlacement windowPlacement() const;

    // The camera that draws: Camera::main() of the tracked components.
    Camera* mainCamera() const;
    bool tracksComponents() const { return tracking_; }

    // What the current state would draw, as a fingerprint: equal for two states that draw the
    // same picture. Draws nothing. Nullopt while there is no renderer.
    std::optional<uint64_t> PictureFingerprint();
    // While a frame is probed (a software window: is its picture the one already shown?), what
    // overlays would draw is added here and nothing is drawn; null otherwise.
    Fingerprint* probe() const { return probe_; }

    // Counters for tests and benchmarks.
    uint64_t rasterizations() const { return rasterizations_; }
    uint64_t framesDrawn() const { return framesDrawn_; }      // window frames drawn
    uint64_t framesRepeated() const { return framesRepeated_; }  // window frames whose picture was already shown
    size_t cachedTextures() const { return textures_.size(); }
    uint64_t turnsMade() const { return turnsMade_; }  // turned copies made (TurnedTexture)
    size_t turnedBytes() const { return turnedBytes_; }
    size_t cpuPixelBytes() const { return cpuBytes_; }  // runs of ink kept for BlendUpright

    void OnDraw(Runtime&) override;
    void OnComponentAdded(Component& c) override;
    void OnComponentRemoved(Component& c) override;
    void OnComponentsRemoved(const std::vector<Component*>& removed) override;

private:
    struct TextureEntry {
        SDL_Texture* texture = nullptr;  // null: rasterizing failed, not tried again
        size_t bytes = 0;
        uint64_t lastUsed = 0;  // draw counter
    };
    using TextureKey = std::tuple<std::string, int, int, int>;  // asset, size, tile index (-1: whole)
    struct TurnedEntry {
        SDL_Texture* texture = nullptr;  // null: nothing shows
        SDL_FRect ink{};
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    using TurnedKey = std::tuple<std::string, int, int, Turn>;
    SDL_Texture* MakeTurned(const std::string& asset, int pixelW, int pixelH, Turn turn, SDL_FRect& ink);

    void DrawFrame(Fingerprint* probe = nullptr);  // into the current target, viewport and scale set for screen pixels
    void BeginPicture();
    void EndPicture();
    void UpdateLayout();
    void NoteNormalRect();
    void DropTextures();
    void EvictTextures();
    void FreeTexture(std::map<TextureKey, TextureEntry>::iterator it);
    bool EnsureOffscreen(std::string& error);
    bool OpenWindow(std::string& error);
    const std::string* SvgSource(const std::string& asset);
    SDL_Texture* CachedTexture(TextureKey key, const std::function<SDL_Surface*(const std::string&)>& rasterize);

    Config config_;
    bool open_ = false;
    bool videoInit_ = false;
    bool vsync_ = false;
    bool software_ = false;  // the renderer draws with the CPU (SDL's software renderer)
    bool tracking_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    ViewLayout layout_;
    WindowRect normalRect_;  // the window when last neither full screen, maximized nor minimized
    int maxTextureSide_ = 4096;
    // Software renderers only: the target's 32-bit format without alpha (SDL_PIXELFORMAT_RGB888)
    // that opaque textures are made in, or 0 to keep them ARGB8888.
    Uint32 opaqueFormat_ = 0;

    std::vector<Camera*> cameras_;      // creation order
    std::vector<Renderer*> renderers_;  // creation order
    std::vector<Renderer*> drawList_;   // scratch
    std::vector<size_t> removedAt_;     // scratch of OnComponentsRemoved: places in renderers_
    uint64_t nextSeq_ = 1;

    std::vector<std::function<void(RenderSystem&)>> overlays_;
    std::vector<std::function<void()>> resetListeners_;

    std::map<std::string, std::optional<std::string>, std::less<>> svgSources_;  // nullopt: missing
    std::map<TextureKey, TextureEntry> textures_;
    std::map<int, SDL_Texture*> softDots_;
    std::map<Uint32, SDL_Texture*> solids_;  // BlendRect's tiles by colour (0xRRGGBB)
    std::unordered_set<SDL_Texture*> opaque_;
    std::map<std::string, bool, std::less<>> tileable_;
    size_t textureBytes_ = 0;
    std::map<TurnedKey, TurnedEntry> turned_;
    // BlendUpright's runs, by the key of the texture they are made from (BlendTurned reads the
    // texture itself); freed with it, or when not drawn for a while or past a budget.
    struct CpuPixels {
        InkRuns ink;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    std::map<TextureKey, CpuPixels> cpuPixels_;
    size_t cpuBytes_ = 0;
    CpuPixels* KeptPixels(const TextureKey& key, SDL_Texture* texture);
    void FreeCpuPixels(std::map<TextureKey, CpuPixels>::iterator it);
    // A turned copy freed with its bytes; the entry after it.
    std::map<TurnedKey, TurnedEntry>::iterator FreeTurned(std::map<TurnedKey, TurnedEntry>::iterator it);
    // Output pixels of the window's picture per screen pixel, across and down.
    std::pair<double, double> OutputPerScreenPixel() const;
    // A software window's streaming texture's pixels, locked (SDL_UnlockTexture when done).
    static bool LockPixels(SDL_Texture* t, PixelsView& view);
    // The window's picture to write into, what is queued drawn first, and the part of it the
    // picture may write (output pixels); null where it cannot be written directly.
    SDL_Surface* WindowPicture(SDL_Rect& clip);
    // `draw(src, out, clip)` with the texture's pixels and the window's picture both locked
    // (unlocked after); false, drawing nothing, where either cannot be had or `draw` declines.
    template <class Draw>
    bool DrawIntoWindow(SDL_Texture* t, Draw&& draw);
    std::vector<SDL_Vertex> geometry_;  // BlendGeometry's vertices in output pixels (kept: no allocation per draw)
    size_t turnedBytes_ = 0;
    uint64_t turnsMade_ = 0;
    struct TurnUse {
        int draws = 0, made = 0, direct = 0, backoff = 0;
    };
    std::map<std::string, TurnUse, std::less<>> turnUse_;
    SDL_Texture* turnTarget_ = nullptr;  // where turned copies are made
    int turnTargetW_ = 0, turnTargetH_ = 0;
    std::vector<Uint32> turnPixels_;
    uint64_t drawCounter_ = 0;
    uint64_t rasterizations_ = 0;
    Fingerprint* probe_ = nullptr;
    // The fingerprint of the picture in the window, while it is known to be there.
    std::optional<uint64_t> shown_;
    static constexpr int kMaxProbeSkip = 7;  // frames drawn unprobed after a change was found
    int probeBackoff_ = 0, probeSkip_ = 0;
    uint64_t framesDrawn_ = 0, framesRepeated_ = 0;
};

}  // namespace eng
