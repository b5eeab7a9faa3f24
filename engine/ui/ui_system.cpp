#include "engine/ui/ui_system.h"

#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "engine/core/late_library.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/draw_context.h"
#include "engine/render/render_system.h"

namespace eng {
namespace {

// SDL2_ttf and fontconfig, opened at the first text drawn (engine/core/late_library.h): a run
// that draws nothing never loads them, nor FreeType and HarfBuzz beneath.
#define HOOKRUN_TTF_FUNCTIONS(X)                                                     \
    X(TTF_Init) X(TTF_Quit) X(TTF_OpenFont) X(TTF_CloseFont) X(TTF_SetFontWrappedAlign) \
    X(TTF_RenderUTF8_Blended_Wrapped)
HOOKRUN_LATE_LIBRARY(TtfLibrary, "libSDL2_ttf-2.0.so.0", HOOKRUN_TTF_FUNCTIONS)
#ifndef __EMSCRIPTEN__
#define HOOKRUN_FONTCONFIG_FUNCTIONS(X)                                                            \
    X(FcInitLoadConfigAndFonts) X(FcNameParse) X(FcConfigDestroy) X(FcPatternGetString)          \
    X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontMatch) X(FcPatternDestroy)
HOOKRUN_LATE_LIBRARY(FontconfigLibrary, "libfontconfig.so.1", HOOKRUN_FONTCONFIG_FUNCTIONS)
#endif

// A copy meant texel for pixel (its size within half an output pixel of the texture's) is given
// a size that SDL's truncation to output pixels keeps whole: otherwise a copy one pixel short is
// a scaled one, which in software costs several times a plain copy.
SDL_FRect TexelForPixel(SDL_FRect d, int texW, int texH, float pixelScale) {
    if (std::fabs(d.w * pixelScale - texW) < 0.5f) d.w = (texW + 0.25f) / pixelScale;
    if (std::fabs(d.h * pixelScale - texH) < 0.5f) d.h = (texH + 0.25f) / pixelScale;
    return d;
}

// Fonts opened at once: each size the picture needs is a font of its own; a window resized
// many times must not pile them up.
constexpr size_t kMaxOpenFonts = 24;
constexpr int kMaxFontPixels = 1024;

uint8_t Byte(float channel) {
    const float v = channel * 255.f;
    if (!(v > 0.f)) return 0;
    if (v >= 255.f) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_FRect ToSdl(const ui::Rect& r) { return {r.x, r.y, r.w, r.h}; }

// The smallest rectangle holding every pixel with some alpha, of a 32-bit surface with an
// alpha channel (what SDL_ttf's blended rendering makes). False when there is none.
bool InkBounds(const SDL_Surface* s, int& x, int& y, int& w, int& h) {
    if (s->format->BytesPerPixel != 4 || !s->format->Amask) {
        x = y = 0;
        w = s->w;
        h = s->h;
        return w > 0 && h > 0;
    }
    const uint32_t amask = s->format->Amask;
    int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
    for (int row = 0; row < s->h; ++row) {
        const auto* p = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + row * s->pitch);
        int first = -1, last = -1;
        for (int col = 0; col < s->w; ++col)
            if (p[col] & amask) {
                if (first < 0) first = col;
                last = col;
            }
        if (first < 0) continue;
        minY = std::min(minY, row);
        maxY = row;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
    }
    if (maxY < 0) {
        w = h = 0;
        return false;
    }
    x = minX;
    y = minY;
    w = maxX - minX + 1;
    h = maxY - minY + 1;
    return true;
}

int HorizontalOf(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int VerticalOf(TextAnchor a) { return static_cast<int>(a) / 3; }    // 0 upper, 1 middle, 2 lower

// Fits a w:h aspect inside r, centred.
ui::Rect Fit(const ui::Rect& r, float aspectW, float aspectH) {
    if (!(aspectW > 0.f && aspectH > 0.f) || r.w <= 0.f || r.h <= 0.f) return r;
    const float k = std::min(r.w / aspectW, r.h / aspectH);
    const float w = aspectW * k, h = aspectH * k;
    return {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// components

void Button::Awake() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Image>();
}

Image* Button::graphic() const {
    if (Image* g = targetGraphic.get()) return g;
    return gameObject().GetComponent<Image>();
}

void Button::Fire() {
    // A listener may add or clear listeners, or destroy this object (removed at the end of the
    // frame): run a copy.
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const auto& l : listeners)
        if (l) l();
}

void Button::FireRefused() {
    const std::vector<std::function<void()>> listeners = refused_;
    for (const auto& l : listeners)
        if (l) l();
}

bool Button::PointerTakenThisFrame() {
    const Runtime* rt = Runtime::Current();
    const UISystem* ui = rt ? rt->GetSubsystem<UISystem>() : nullptr;
    return ui && ui->pointerTaken();
}

bool Button::ScreenRect(float& x, float& y, float& w, float& h) const {
    return ui::ElementScreenRect(gameObject(), x, y, w, h);
}
bool Text::ScreenRect(float& x, float& y, float& w, float& h) const {
    return ui::ElementScreenRect(gameObject(), x, y, w, h);
}
bool Image::ScreenRect(float& x, float& y, float& w, float& h) const {
    return ui::ElementScreenRect(gameObject(), x, y, w, h);
}

// ---------------------------------------------------------------------------------------------
// set-up

UISystem::UISystem(RenderSystem* render) : render_(render) {
    if (!render_) return;
    render_->AddOverlay([this](RenderSystem& rs) {
        DrawTarget t;
        t.renderer = rs.sdl();
        t.screenW = rs.pixelWidth();
        t.screenH = rs.pixelHeight();
        t.pixelScale = rs.pixelScale();
        t.sprites = &rs;
        t.probe = rs.probe();
        Draw(t);
    });
    render_->AddTextureResetListener([this] { DropTextures(); });
}

UISystem::~UISystem() {
    DropTextures();
    CloseFonts();
    std::string error;
    if (const TtfLibrary* ttf = ttfInit_ ? LoadTtfLibrary(error) : nullptr) ttf->TTF_Quit();
}

void UISystem::SetPictureSize(int screenW, int screenH) {
    pictureW_ = screenW;
    pictureH_ = screenH;
}

ui::CanvasSpace UISystem::canvasSpace() const {
    if (render_) return ui::CanvasSpace::For(render_->pixelWidth(), render_->pixelHeight());
    return ui::CanvasSpace::For(pictureW_, pictureH_);
}

void UISystem::OnComponentAdded(Component& c) {
    if (auto* canvas = ComponentCast<Canvas>(&c)) {
        canvases_.push_back({canvas, nextSeq_++});
    } else if (auto* button = ComponentCast<Button>(&c)) {
        buttons_.push_back(button);
    }
}

void UISystem::OnComponentRemoved(Component& c) {
    if (auto* canvas = ComponentCast<Canvas>(&c)) {
        std::erase_if(canvases_, [&](const CanvasEntry& e) { return e.canvas == canvas; });
    } else if (auto* button = ComponentCast<Button>(&c)) {
        std::erase(buttons_, button);
    } else if (auto* text = ComponentCast<Text>(&c)) {
        if (auto it = pictures_.find(text); it != pictures_.end()) {
            if (it->second.texture) graveyard_.push_back(it->second);
            pictures_.erase(it);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// walking the canvases

template <class F>
void UISystem::WalkObject(const GameObject& o, const ui::Frame& frame, GroupLook look, bool pressedLook,
                          F& visit) const {
    if (const CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) {
        look.alpha *= std::clamp(g->alpha, 0.f, 1.f);
        look.raycasts = look.raycasts && g->blocksRaycasts;
    }
    ui::Frame f = frame;
    if (pressedLook && showPressed_) {
        const Button* b = pressed_.get();
        if (b && &b->gameObject() == &o) {
            // Shrink the held button and everything on it about its centre.
            const Vec2 c{f.rect.x + f.rect.w * 0.5f, f.rect.y + f.rect.h * 0.5f};
            const float k = kPressedShrink;
            f.toCanvas = f.toCanvas.Then(ui::Affine{{k, k}, {(1.f - k) * c.x, (1.f - k) * c.y}});
        }
    }
    visit(o, f, look);
    const Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        const GameObject* child = t.GetChild(i);
        // A canvas below a canvas is drawn in its own turn, by its own sorting order.
        if (!child || !child->activeSelf() || child->GetComponent<Canvas>()) continue;
        WalkObject(*child, ui::ChildFrame(f, *child), look, pressedLook, visit);
    }
}

template <class F>
void UISystem::Walk(const ui::CanvasSpace& space, bool pressedLook, F&& visit) const {
    if (!space.valid()) return;
    std::sort(canvases_.begin(), canvases_.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.seq < b.seq;
    });
    const ui::Frame root = ui::CanvasFrame(space);
    for (const CanvasEntry& e : canvases_) {
        const Canvas& c = *e.canvas;
        if (!c.enabled() || !c.gameObject().activeInHierarchy()) continue;
        WalkObject(c.gameObject(), root, GroupLook{}, pressedLook, visit);
    }
}

// ---------------------------------------------------------------------------------------------
// hits

bool UISystem::IsHit(const Component& c) const {
    if (!c.enabled()) return false;
    if (auto* img = ComponentCast<const Image>(&c)) return img->raycastTarget;
    if (auto* txt = ComponentCast<const Text>(&c)) return txt->raycastTarget;
    return false;
}

Component* UISystem::HitTest(Vec2 screen) const {
    const ui::CanvasSpace space = canvasSpace();
    if (!space.valid()) return nullptr;
    const Vec2 p = space.ToCanvas(screen);
    Component* hit = nullptr;
    // The last element drawn under the point is the one on top.
    Walk(space, false, [&](const GameObject& o, const ui::Frame& f, GroupLook look) {
        if (!look.raycasts) return;
        bool inside = false, tested = false;
        for (const auto& c : o.components()) {
            if (!c || !IsHit(*c)) continue;
            if (!tested) {
                inside = f.CanvasRect().Contains(p);
                tested = true;
            }
            if (inside) hit = c.get();
        }
    });
    return hit;
}

Button* UISystem::ButtonAt(Vec2 screen) const { return ButtonOn(HitTest(screen)); }

Button* UISystem::ButtonOn(Component* hit) {
    if (!hit) return nullptr;
    for (GameObject* o = &hit->gameObject(); o; o = o->transform().parent())
        for (const auto& c : o->components())
            if (auto* b = ComponentCast<Button>(c.get()); b && b->enabled()) return b;
    return nullptr;
}

void UISystem::OnFrontPressPhase(Runtime& rt) {
    InputSystem* in = rt.GetSubsystem<InputSystem>();
    if (!in) return;
    const bool down = in->GetButtonDown(PointerButton::Primary);
    const bool up = in->GetButtonUp(PointerButton::Primary);
    const bool held = in->GetButton(PointerButton::Primary);
    pointer_ = in->pointer();

    pointerTaken_ = false;
    auto press = [&] {
        Component* hit = HitTest(in->primaryDownPosition());
        Button* b = ButtonOn(hit);
        pressed_ = b && b->interactable ? b : nullptr;
        refusedPress_ = b && !b->interactable ? b : nullptr;
        heldOnButton_ = b != nullptr;
        pointerTaken_ = pointerTaken_ || heldOnButton_;
        // Whatever the UI draws there covers the world: a button, a panel, a modal's shade.
        if (hit) in->ClaimPrimaryPress();
    };
    auto release = [&] {
        pointerTaken_ = pointerTaken_ || heldOnButton_;
        heldOnButton_ = false;
        Button* b = pressed_.get();
        pressed_ = nullptr;
        if (Button* r = refusedPress_.get()) {
            refusedPress_ = nullptr;
            // A whole click on a button that cannot be used: it may answer so.
            if (!r->interactable && r->isActiveAndEnabled() && ButtonAt(pointer_) == r) r->FireRefused();
        }
        if (!b) return;
        // Still shown, enabled, interactable, and the release lands on it (not covered).
        if (b->interactable && b->isActiveAndEnabled() && ButtonAt(pointer_) == b) b->Fire();
    };
    if (down && up) {
        // Both edges in one frame: held means the old press ended and a new one began.
        if (held) {
            release();
            press();
        } else {
            press();
            release();
        }
    } else if (down) {
        press();
    } else if (up) {
        release();
    }
    held_ = held;
}

std::optional<Vec2> UISystem::ButtonCentre(Runtime& rt, const std::string& name, std::string& error) const {
    std::vector<const GameObject*> named;
    rt.ForEachObject([&](const GameObject& o) {
        if (o.name == name && !o.markedForDestroy()) named.push_back(&o);
    });
    if (named.empty()) {
        error = "there is no object named \"" + name + "\"";
        return std::nullopt;
    }
    if (named.size() > 1) {
        error = std::to_string(named.size()) + " objects are named \"" + name + "\":";
        for (const GameObject* o : named) {
            error += ' ';
            error += o->path();
        }
        return std::nullopt;
    }
    const Button* b = named[0]->GetComponentInChildren<Button>(true);
    if (!b) {
        error = "\"" + name + "\" has no button, nor has any object under it";
        return std::nullopt;
    }
    const ui::CanvasSpace space = canvasSpace();
    ui::Frame f;
    if (!ui::FrameOf(b->gameObject(), space, f)) {
        error = std::string("the button \"") + b->gameObject().path() + "\" is not on a canvas";
        return std::nullopt;
    }
    const ui::Rect r = space.ToScreen(f.CanvasRect());
    return Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// ---------------------------------------------------------------------------------------------
// font

void UISystem::SetFontPattern(std::string pattern) {
    if (pattern == fontPattern_) return;
    fontPattern_ = std::move(pattern);
    CloseFonts();
    ++fontGeneration_;
}

void UISystem::SetFontFile(std::filesystem::path file) {
    fontOverride_ = std::move(file);
    CloseFonts();
    ++fontGeneration_;
}

namespace {

struct FontMatch {
    std::filesystem::path file;
    std::string error;
};

// fontconfig's best match for `pattern`, looked up once per process and pattern with a
// configuration of our own that is destroyed after the lookup, so nothing stays behind.
FontMatch LookUpFont(const std::string& pattern) {
    FontMatch m;
#ifdef __EMSCRIPTEN__
    // A page has no system fonts: it bundles the font file and names it (--font).
    (void)pattern;
    m.error = "a web page has no system fonts; name the bundled font with --font";
    return m;
#else
    std::string loadError;
    const FontconfigLibrary* fc = LoadFontconfigLibrary(loadError);
    if (!fc) {
        m.error = loadError;
        return m;
    }
    FcConfig* config = fc->FcInitLoadConfigAndFonts();
    if (!config) {
        m.error = "fontconfig could not be initialised";
        return m;
    }
    FcPattern* asked = fc->FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!asked) {
        fc->FcConfigDestroy(config);
        m.error = "\"" + pattern + "\" is not a fontconfig pattern";
        return m;
    }
    FcChar8* askedFamily = nullptr;
    std::string wanted;
    if (fc->FcPatternGetString(asked, FC_FAMILY, 0, &askedFamily) == FcResultMatch && askedFamily)
        wanted = reinterpret_cast<const char*>(askedFamily);
    fc->FcConfigSubstitute(config, asked, FcMatchPattern);
    fc->FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    FcPattern* found = fc->FcFontMatch(config, asked, &result);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    if (found && fc->FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
        m.file = reinterpret_cast<const char*>(file);
        // A generic family (sans-serif) names no font of its own: any match is what was asked.
        const bool generic = wanted == "sans-serif" || wanted == "serif" || wanted == "monospace";
        if (!generic && !wanted.empty() && fc->FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch &&
            family && strcasecmp(reinterpret_cast<const char*>(family), wanted.c_str()) != 0)
            Log::Diagnostic("ui: the font " + wanted + " is not installed; using " +
                            reinterpret_cast<const char*>(family) + " from " + m.file.string());
    } else {
        m.error = "fontconfig found no font for \"" + pattern + "\"";
    }
    if (found) fc->FcPatternDestroy(found);
    fc->FcPatternDestroy(asked);
    fc->FcConfigDestroy(config);
    return m;
#endif
}

const FontMatch& SystemFont(const std::string& pattern) {
    static std::map<std::string, FontMatch> matches;  // the main loop's thread only
    auto it = matches.find(pattern);
    if (it == matches.end()) it = matches.emplace(pattern, LookUpFont(pattern)).first;
    return it->second;
}

}  // namespace

std::filesystem::path UISystem::ResolveFont(std::string& error) {
    if (!fontOverride_.empty()) return fontOverride_;
    const FontMatch& m = SystemFont(fontPattern_);
    if (m.file.empty()) error = m.error;
    return m.file;
}

TTF_Font* UISystem::FontAt(int pixelSize) {
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    if (fonts_.size() >= kMaxOpenFonts) CloseFonts();  // pictures already made stay valid
    std::string error;
    const TtfLibrary* ttf = LoadTtfLibrary(error);
    if (!ttf) {
        Log::DiagnosticOnce("ui-ttf-load", "ui: texts are not drawn: " + error);
        return nullptr;
    }
    if (!ttfInit_) {
        if (ttf->TTF_Init() != 0) {
            Log::DiagnosticOnce("ui-ttf-init", std::string("ui: SDL_ttf could not start: ") + TTF_GetError());
            return nullptr;
        }
        ttfInit_ = true;
    }
    const std::filesystem::path file = ResolveFont(error);
    TTF_Font* font = nullptr;
    if (file.empty()) {
        Log::DiagnosticOnce("ui-no-font", "ui: texts are not drawn: " + error);
    } else if (!(font = ttf->TTF_OpenFont(file.c_str(), pixelSize))) {
        const std::string name = file.string();
        Log::DiagnosticOnce("ui-font-open:" + name,
                            "ui: cannot open the font " + name + ": " + TTF_GetError() + "; texts are not drawn");
    }
    fonts_[pixelSize] = font;  // a failure is remembered too: no retry every frame
    return font;
}

void UISystem::CloseFonts() {
    std::string error;
    const TtfLibrary* ttf = fonts_.empty() ? nullptr : LoadTtfLibrary(error);  // it made the fonts
    for (auto& [size, font] : fonts_)
        if (font) ttf->TTF_CloseFont(font);
    fonts_.clear();
}

// ---------------------------------------------------------------------------------------------
// drawing

void UISystem::DestroyPicture(TextPicture& pic, SDL_Renderer* current) {
    // A texture can only be destroyed through a renderer known to be alive; one whose renderer
    // went away was freed with it.
    if (pic.texture && current && pic.renderer == current) SDL_DestroyTexture(pic.texture);
    pic.texture = nullptr;
    pic.renderer = nullptr;
}

void UISystem::DropTextures() {
    // With a RenderSystem its renderer of the moment is the one alive (null once it closed);
    // without one, the caller of Draw keeps its renderer alive until this object goes.
    SDL_Renderer* alive = render_ ? render_->sdl() : lastRenderer_;
    for (auto& [text, pic] : pictures_) {
        DestroyPicture(pic, alive);
        pic = TextPicture{};
    }
    for (auto& pic : graveyard_) DestroyPicture(pic, alive);
    graveyard_.clear();
}

void UISystem::Draw(const DrawTarget& t) {
    if (!t.renderer) return;
    for (auto& pic : graveyard_) DestroyPicture(pic, t.renderer);
    graveyard_.clear();
    lastRenderer_ = t.renderer;

    const ui::CanvasSpace space = ui::CanvasSpace::For(t.screenW, t.screenH);
    if (!space.valid()) return;

    Button* pressed = pressed_.get();
    showPressed_ = pressed && held_ && ButtonAt(pointer_) == pressed;
    tints_.clear();
    dimmed_.clear();
    for (const Button* b : buttons_) {
        if (!b->isActiveAndEnabled()) continue;
        if (!b->interactable) {
            dimmed_.push_back(&b->gameObject());  // the graphic, its label and its icon alike
            continue;
        }
        const Image* g = b->graphic();
        if (g && showPressed_ && b == pressed) tints_.push_back({g, kPressedTint});
    }

    Walk(space, true, [&](const GameObject& o, const ui::Frame& f, GroupLook look) {
        if (look.alpha <= 0.f) return;  // nothing to see, nothing to rasterize
        const ui::Rect screen = space.ToScreen(f.CanvasRect());
        // Size at scale 1: what textures are rasterized at, so scale animations cost nothing.
        const ui::Rect unscaled{0.f, 0.f, f.rect.w * space.scale, f.rect.h * space.scale};
        const bool dim = Dimmed(o);
        for (const auto& c : o.components()) {
            if (!c || !c->enabled()) continue;
            if (auto* img = ComponentCast<const Image>(c.get())) {
                DrawImage(*img, screen, unscaled, look.alpha, t, dim);
            } else if (auto* txt = ComponentCast<const Text>(c.get())) {
                DrawText(*txt, screen, unscaled, f.toCanvas.scale, space.scale, look.alpha, t, dim);
            }
        }
    });
}

bool UISystem::Dimmed(const GameObject& o) const {
    if (dimmed_.empty()) return false;
    for (const GameObject* g = &o; g && !g->GetComponent<Canvas>(); g = g->transform().parent())
        if (std::find(dimmed_.begin(), dimmed_.end(), g) != dimmed_.end()) return true;
    return false;
}

void UISystem::DrawImage(const Image& img, const ui::Rect& screen, const ui::Rect& unscaled, float alpha,
                         const DrawTarget& t, bool dim) {
    Color c = img.color;
    c.a *= alpha;
    for (const Tint& tint : tints_)
        if (tint.image == &img) c = Multiply(c, tint.tint);
    if (dim) c = Multiply(c, kDisabledTint);
    const uint8_t a = Byte(c.a);
    if (a == 0 || screen.w <= 0.f || screen.h <= 0.f) return;

    ui::Rect dst = screen;
    ui::Rect size = unscaled;
    if (img.preserveAspect && !img.sprite.empty()) {
        dst = Fit(screen, img.sprite.size.x, img.sprite.size.y);
        size = Fit(unscaled, img.sprite.size.x, img.sprite.size.y);
    }
    const SDL_FRect d = ToSdl(dst);
    if (img.sprite.empty()) {
        if (t.probe) return t.probe->Of(d, c);  // a plain fill
        // Opaque: written, not blended (the same pixels; a blended fill costs far more in software).
        if (a < 255 && t.sprites && t.sprites->BlendRect(d, {Byte(c.r), Byte(c.g), Byte(c.b), a})) return;
        SDL_SetRenderDrawBlendMode(t.renderer, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(t.renderer, Byte(c.r), Byte(c.g), Byte(c.b), a);
        SDL_RenderFillRectF(t.renderer, &d);
        SDL_SetRenderDrawBlendMode(t.renderer, SDL_BLENDMODE_BLEND);
        return;
    }
    if (!t.sprites) return;
    const float ps = t.pixelScale > 0.f ? t.pixelScale : 1.f;
    const int pw = std::max(1, static_cast<int>(std::lround(size.w * ps)));
    const int ph = std::max(1, static_cast<int>(std::lround(size.h * ps)));
    SDL_Texture* tex = t.sprites->SpriteTexture(img.sprite.asset, pw, ph);
    if (!tex) return;
    // The texture is shared with every other user of the sprite: set the modulation for this
    // copy and put it back.
    const SDL_FRect whole = TexelForPixel(d, pw, ph, ps);
    if (t.probe) {
        t.probe->Add(img.sprite.asset.data(), img.sprite.asset.size());
        return t.probe->Of(tex, whole, c);
    }
    // A software window copies it from its runs of ink, straight into its picture.
    if (t.sprites->BlendUpright(img.sprite.asset, pw, ph, whole, {Byte(c.r), Byte(c.g), Byte(c.b), a})) return;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(tex, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(tex, a);
    SDL_RenderCopyF(t.renderer, tex, nullptr, &whole);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
}

void UISystem::DrawText(const Text& txt, const ui::Rect& screen, const ui::Rect& unscaled, Vec2 scale,
                        float canvasScale, float alpha, const DrawTarget& t, bool dim) {
    const float ps = t.pixelScale > 0.f ? t.pixelScale : 1.f;
    const int pixelSize = std::clamp(static_cast<int>(std::lround(txt.fontSize * canvasScale * ps)), 1, kMaxFontPixels);
    const int wrapWidth = txt.wrap ? std::max(1, static_cast<int>(std::lround(unscaled.w * ps))) : 0;
    const int align = HorizontalOf(txt.alignment);
    const uint8_t r = Byte(txt.color.r), g = Byte(txt.color.g), b = Byte(txt.color.b);

    TextPicture& pic = pictures_[&txt];
    if (pic.renderer && pic.renderer != t.renderer) pic = TextPicture{};  // made on another renderer
    const bool same = pic.renderer == t.renderer && pic.pixelSize == pixelSize && pic.wrapWidth == wrapWidth &&
                      pic.align == align && pic.r == r && pic.g == g && pic.b == b &&
                      pic.fontGeneration == fontGeneration_ && pic.text == txt.text;
    if (!same) {
        DestroyPicture(pic, t.renderer);
        pic.renderer = t.renderer;
        pic.text = txt.text;
        pic.pixelSize = pixelSize;
        pic.wrapWidth = wrapWidth;
        pic.align = align;
        pic.r = r;
        pic.g = g;
        pic.b = b;
        pic.fontGeneration = fontGeneration_;
        Rasterize(txt, pic, t.renderer);
    }
    // Dimmed by the texture's modulation: the picture itself is the same, nothing is made anew.
    const Color shade{1.f, 1.f, 1.f, txt.color.a * alpha};
    const Color look = dim ? Multiply(shade, kDisabledTint) : shade;
    const uint8_t a = Byte(look.a);
    if (!pic.texture || a == 0) return;

    const float kx = std::fabs(scale.x) / ps, ky = std::fabs(scale.y) / ps;  // output → screen pixels
    const float w = pic.boxW * kx, h = pic.boxH * ky;
    const int hz = HorizontalOf(txt.alignment), vt = VerticalOf(txt.alignment);
    const float x = hz == 0 ? screen.x : hz == 1 ? screen.x + (screen.w - w) * 0.5f : screen.x + screen.w - w;
    const float y = vt == 0 ? screen.y : vt == 1 ? screen.y + (screen.h - h) * 0.5f : screen.y + screen.h - h;
    const SDL_FRect d{x + pic.inkX * kx, y + pic.inkY * ky, pic.inkW * kx, pic.inkH * ky};
    const SDL_FRect whole = TexelForPixel(d, pic.inkW, pic.inkH, ps);
    const uint8_t modR = Byte(look.r), modG = Byte(look.g), modB = Byte(look.b);
    if (t.probe) {
        t.probe->Add(pic.text.data(), pic.text.size());
        return t.probe->Of(pic.texture, whole, a, pic.r, pic.g, pic.b, modR, modG, modB);
    }
    SDL_SetTextureColorMod(pic.texture, modR, modG, modB);
    SDL_SetTextureAlphaMod(pic.texture, a);
    SDL_RenderCopyF(t.renderer, pic.texture, nullptr, &whole);
}

void UISystem::Rasterize(const Text& txt, TextPicture& pic, SDL_Renderer* renderer) {
    if (txt.text.empty()) return;  // nothing to draw, nothing to make
    TTF_Font* font = FontAt(pic.pixelSize);
    if (!font) return;
    std::string error;
    const TtfLibrary& ttf = *LoadTtfLibrary(error);  // it opened the font
    ttf.TTF_SetFontWrappedAlign(font, pic.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                  : pic.align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                   : TTF_WRAPPED_ALIGN_RIGHT);
    const SDL_Color fg{pic.r, pic.g, pic.b, 255};
    SDL_Surface* s = ttf.TTF_RenderUTF8_Blended_Wrapped(font, txt.text.c_str(), fg, static_cast<Uint32>(pic.wrapWidth));
    if (!s) {
        Log::DiagnosticOnce("ui-text-render", std::string("ui: a text could not be rasterized: ") + TTF_GetError());
        return;
    }
    pic.boxW = s->w;
    pic.boxH = s->h;
    SDL_Texture* tex = nullptr;
    if (InkBounds(s, pic.inkX, pic.inkY, pic.inkW, pic.inkH)) {
        // The texture is made from a view of the ink rectangle inside the rendered surface.
        const uint8_t* first = static_cast<const uint8_t*>(s->pixels) + pic.inkY * s->pitch + pic.inkX * 4;
        SDL_Surface* ink = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(first), pic.inkW, pic.inkH, 32,
                                                              s->pitch, s->format->format);
        if (ink) {
            tex = SDL_CreateTextureFromSurface(renderer, ink);
            SDL_FreeSurface(ink);
        }
    }
    SDL_FreeSurface(s);
    if (!tex) {
        if (pic.inkW > 0)
            Log::DiagnosticOnce("ui-text-texture", std::string("ui: a text texture could not be made: ") + SDL_GetError());
        return;  // or only spaces: nothing to draw
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    pic.texture = tex;
    ++rasterizations_;
}

}  // namespace eng
