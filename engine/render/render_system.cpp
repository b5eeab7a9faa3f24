#include "engine/render/render_system.h"

#include <SDL_image.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/draw_context.h"
#include "engine/render/renderer.h"
#include "engine/render/svg.h"

namespace eng {

namespace {

// SDL_RWops that appends everything written to a byte vector (the PNG encoder's output).
size_t SDLCALL AppendToBytes(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1);
    const auto* p = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), p, p + size * count);
    return count;
}
Sint64 SDLCALL BytesSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1)->size());
}
Sint64 SDLCALL BytesSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only "where am I" is answered: the encoder writes straight through.
    return offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END) ? BytesSize(rw) : -1;
}
size_t SDLCALL NoRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int SDLCALL NoClose(SDL_RWops*) { return 0; }

// Encodes in memory, then writes the file checking every write and the close, so a full disk
// (or /dev/full) is an error instead of a short PNG. A regular file left partly written is removed.
bool SavePng(SDL_Surface* surface, const std::string& path, std::string& error) {
    std::vector<unsigned char> png;
    SDL_RWops rw{};
    rw.size = BytesSize;
    rw.seek = BytesSeek;
    rw.read = NoRead;
    rw.write = AppendToBytes;
    rw.close = NoClose;
    rw.type = SDL_RWOPS_UNKNOWN;
    rw.hidden.unknown.data1 = &png;
    if (IMG_SavePNG_RW(surface, &rw, 0) != 0 || png.empty()) {
        error = std::string("cannot encode the PNG: ") + IMG_GetError();
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the PNG (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    const bool wrote = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (wrote && closed) return true;
    error = "writing the PNG failed (" + std::string(std::strerror(wrote ? errno : writeErrno)) + ")";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    return false;
}

// A texture no draw has used for kSupersededDraws is freed once its picture is drawn at another
// size (the steps of a zoom, a size since left); one larger than a quarter of the picture's
// output pixels goes after kBigIdleDraws (a background of the scene before: each holds
// megabytes, and a scene load brings the next one at once); any texture goes after kStaleDraws
// unused (a closed panel's art). Past kTextureBudget RGBA bytes the least recently used go
// first, down to half of it.
constexpr uint64_t kSupersededDraws = 30;  // draws: half a second at 60 Hz
constexpr uint64_t kBigIdleDraws = 2;
constexpr uint64_t kStaleDraws = 600;      // draws: ten seconds at 60 Hz
constexpr size_t kTextureBudget = 64u << 20;
constexpr Uint8 kBarLevel = 0;  // letterbox bars: black

// True when every pixel of an ARGB8888 surface has alpha 255.
bool SurfaceOpaque(const SDL_Surface* s) {
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xFFu) return false;
    }
    return true;
}

// True for a renderer that draws through an OpenGL which is itself software (Mesa's llvmpipe,
// softpipe, swrast: no GPU, as on a virtual display or in a VM).
bool OnSoftwareGl(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
    return name && (SDL_strstr(name, "llvmpipe") || SDL_strstr(name, "softpipe") || SDL_strstr(name, "Software Rasterizer"));
}

// False where no GPU can be reached at all (Linux without a DRM device: a VM, a container, a
// virtual display's host): any OpenGL there is software.
bool GpuReachable() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

// SDL's software renderer for a window, drawing straight into the window's own (shared memory)
// picture rather than through a GL texture, where the platform has one.
SDL_Renderer* CreateSoftwareRenderer(SDL_Window* w) {
    for (const char* direct : {"0", static_cast<const char*>(nullptr)}) {
        if (direct)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, direct);
        else
            SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        for (const Uint32 flags : {Uint32{SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC}, Uint32{SDL_RENDERER_SOFTWARE}})
            if (SDL_Renderer* r = SDL_CreateRenderer(w, -1, flags)) return r;
    }
    return nullptr;
}

// The window's renderer: the hardware one with vsync, without it, then software. OpenGL done in
// software spends more CPU and memory (its shader compiler alone is tens of megabytes) on the
// same pixels than SDL's software renderer, so where OpenGL can only be software the latter is
// taken, unless a driver is asked for by name (SDL_RENDER_DRIVER).
SDL_Renderer* CreateWindowRenderer(SDL_Window* w) {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool choose = !asked || !*asked;
    if (asked && SDL_strcasecmp(asked, "software") == 0) return CreateSoftwareRenderer(w);
    if (choose && !GpuReachable())
        if (SDL_Renderer* r = CreateSoftwareRenderer(w)) return r;
    auto firstThatWorks = [w] {
        for (const Uint32 flags : {Uint32{SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC}, Uint32{SDL_RENDERER_ACCELERATED}})
            if (SDL_Renderer* r = SDL_CreateRenderer(w, -1, flags)) return r;
        return CreateSoftwareRenderer(w);
    };
    SDL_Renderer* r = firstThatWorks();
    if (r && choose && OnSoftwareGl(r)) {
        SDL_DestroyRenderer(r);
        r = CreateSoftwareRenderer(w);
        if (!r) r = firstThatWorks();
    }
    return r;
}

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Sizes served while a picture's size keeps changing: steps of a factor sqrt(2) in the larger
// side, rounded up, so at most ~41% more pixels across than shown.
void LadderSize(int w, int h, int& outW, int& outH) {
    const int big = std::max(w, h);
    const double step = std::ceil(2.0 * std::log2(static_cast<double>(big)) - 1e-9);
    const double target = std::pow(2.0, step / 2.0);
    const double k = target / big;
    outW = std::max(1, static_cast<int>(std::lround(w * k)));
    outH = std::max(1, static_cast<int>(std::lround(h * k)));
}

}  // namespace

SDL_Color DrawContext::ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

SDL_Texture* DrawContext::SpriteTexture(const std::string& asset, int wantW, int wantH, SizeHistory& history) {
    wantW = std::clamp(wantW, 1, 1 << 15);
    wantH = std::clamp(wantH, 1, 1 << 15);
    if (history.w == 0)
        history.heldDraws = kSettleDraws;  // the first size is taken as it is
    else if (history.w != wantW || history.h != wantH)
        history.heldDraws = 0;
    else if (history.heldDraws < kSettleDraws)
        ++history.heldDraws;
    history.w = wantW;
    history.h = wantH;
    const bool changing = continuous_ && history.heldDraws < kSettleDraws;
    int w = wantW, h = wantH;
    if (changing) LadderSize(wantW, wantH, w, h);
    // Very large pictures (a background scaled far beyond the view) are rasterized smaller.
    const int big = std::max(w, h);
    if (big > maxSide_) {
        const double k = static_cast<double>(maxSide_) / big;
        w = std::max(1, static_cast<int>(w * k));
        h = std::max(1, static_cast<int>(h * k));
        // Drawn scaled anyway: the size served last is kept while within a pixel of this one,
        // or the rounding of the short side flickers between two rasterizations of megabytes.
        if (std::abs(w - history.servedW) <= 1 && std::abs(h - history.servedH) <= 1) {
            w = history.servedW;
            h = history.servedH;
        }
    }
    history.servedW = w;
    history.servedH = h;
    return rs_.SpriteTexture(asset, w, h);
}

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() { Close(); }

bool RenderSystem::Open(const Config& config, std::string& error) {
    Close();
    config_ = config;
    if (config_.width <= 0 || config_.height <= 0) {
        error = "the picture size must be positive";
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    layout_ = ViewLayout::Fit(config_.width, config_.height, config_.width, config_.height, config_.width,
                              config_.height);
    if (config_.headless) {
        open_ = true;
        return true;
    }

    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    videoInit_ = true;
    // SDL falls back to its invisible drivers when there is no display; a window nobody can see
    // is no window, unless SDL_VIDEODRIVER asked for one on purpose.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !SDL_getenv("SDL_VIDEODRIVER") &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = "no display";
        Close();
        return false;
    }
    window_ = SDL_CreateWindow("hookrun", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config_.width,
                               config_.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (config_.hidden ? SDL_WINDOW_HIDDEN : 0));
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        Close();
        return false;
    }
    // The window's icon for task bars and window switchers, from the same art as the desktop's.
    if (const std::string* icon = SvgSource("app_icon")) {
        if (SDL_Surface* s = svg::Rasterize(*icon, 64, 64)) {
            SDL_SetWindowIcon(window_, s);
            SDL_FreeSurface(s);
        }
    }
    renderer_ = CreateWindowRenderer(window_);
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        if (info.max_texture_width > 0) maxTextureSide_ = std::min(info.max_texture_width, info.max_texture_height);
        const char* driver = SDL_GetCurrentVideoDriver();
        Log::Diagnostic(std::string("video: ") + (driver ? driver : "?") + ", renderer " + (info.name ? info.name : "?") +
                        (vsync_ ? ", vsync" : ""));
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    NoteNormalRect();
    UpdateLayout();
    open_ = true;
    return true;
}

void RenderSystem::Close() {
    DropTextures();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit_ = false;
    open_ = false;
}

// ---------------------------------------------------------------------------------------------
// components

void RenderSystem::OnComponentAdded(Component& c) {
    tracking_ = true;
    if (auto* cam = ComponentCast<Camera>(&c)) cameras_.push_back(cam);
    if (auto* r = ComponentCast<Renderer>(&c)) {
        r->drawSeq_ = nextSeq_++;
        renderers_.push_back(r);
    }
}

void RenderSystem::OnComponentRemoved(Component& c) {
    if (auto* cam = ComponentCast<Camera>(&c)) std::erase(cameras_, cam);
    if (auto* r = ComponentCast<Renderer>(&c)) std::erase(renderers_, r);
}

Camera* RenderSystem::mainCamera() const {
    Camera* first = nullptr;
    for (Camera* c : cameras_) {
        if (!c->isActiveAndEnabled() || c->gameObject().markedForDestroy()) continue;
        if (c->gameObject().tag == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

void RenderSystem::AddOverlay(std::function<void(RenderSystem&)> draw) { overlays_.push_back(std::move(draw)); }

void RenderSystem::AddTextureResetListener(std::function<void()> listener) {
    resetListeners_.push_back(std::move(listener));
}

// ---------------------------------------------------------------------------------------------
// textures

const std::string* RenderSystem::SvgSource(const std::string& asset) {
    auto it = svgSources_.find(asset);
    if (it == svgSources_.end()) {
        std::optional<std::string> text;
        const std::filesystem::path path = config_.assetDir / (asset + ".svg");
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (in || in.eof()) text = ss.str();
        }
        if (!text)
            Log::DiagnosticOnce("svg-missing:" + asset, "sprite \"" + asset + "\": cannot read " + path.string() +
                                                            "; it is not drawn");
        it = svgSources_.emplace(asset, std::move(text)).first;
    }
    return it->second ? &*it->second : nullptr;
}

SDL_Texture* RenderSystem::SpriteTexture(const std::string& asset, int pixelW, int pixelH) {
    if (!renderer_ || asset.empty() || pixelW <= 0 || pixelH <= 0) return nullptr;
    pixelW = std::min(pixelW, maxTextureSide_);
    pixelH = std::min(pixelH, maxTextureSide_);
    TextureKey key{asset, pixelW, pixelH};
    if (auto it = textures_.find(key); it != textures_.end()) {
        it->second.lastUsed = drawCounter_;
        return it->second.texture;
    }
    const std::string* src = SvgSource(asset);
    if (!src) return nullptr;
    TextureEntry e;
    e.lastUsed = drawCounter_;
    ++rasterizations_;
    SDL_Surface* s = svg::Rasterize(*src, pixelW, pixelH);
    if (!s) {
        Log::DiagnosticOnce("svg-bad:" + asset,
                            "sprite \"" + asset + "\": the SVG does not load (" + SDL_GetError() + "); it is not drawn");
        svgSources_[asset] = std::nullopt;  // not tried again at other sizes
        return nullptr;
    }
    // The renderers' native format: the software renderer then blits without converting.
    // Rasterized pictures come as ABGR; swapping red and blue in place spares a copy the size of
    // the picture (a background's is megabytes). `pixels` keeps the swapped pixels alive.
    SDL_Surface* pixels = nullptr;
    if (s->format->format == SDL_PIXELFORMAT_ABGR8888) {
        if (SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(s->pixels, s->w, s->h, 32, s->pitch,
                                                                    SDL_PIXELFORMAT_ARGB8888)) {
            for (int y = 0; y < s->h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < s->w; ++x)
                    row[x] = (row[x] & 0xFF00FF00u) | ((row[x] & 0xFFu) << 16) | ((row[x] >> 16) & 0xFFu);
            }
            pixels = s;
            s = view;
        }
    }
    if (!pixels && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_Surface* native = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(s);
            s = native;
        }
    }
    e.texture = SDL_CreateTextureFromSurface(renderer_, s);
    if (e.texture) {
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        e.bytes = static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4u;
        if (SurfaceOpaque(s)) opaque_.insert(e.texture);
    } else {
        Log::DiagnosticOnce("tex-fail:" + asset, "sprite \"" + asset + "\": no texture (" + SDL_GetError() + ")");
    }
    SDL_FreeSurface(s);
    if (pixels) SDL_FreeSurface(pixels);
    textureBytes_ += e.bytes;
    textures_.emplace(std::move(key), e);
    return e.texture;
}

SDL_Texture* RenderSystem::SoftDotTexture(int pixels) {
    if (!renderer_ || pixels <= 0) return nullptr;
    pixels = std::min(pixels, 1024);
    if (auto it = softDots_.find(pixels); it != softDots_.end()) return it->second;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pixels, pixels, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    // White, alpha a smooth bump: 1 at the centre, 0 at the rim and beyond.
    const float r = 0.5f * pixels;
    for (int y = 0; y < pixels; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < pixels; ++x) {
            const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            const float d = std::min(1.f, std::sqrt(dx * dx + dy * dy));
            const float a = (1.f - d * d) * (1.f - d * d);
            row[x] = (static_cast<Uint32>(Channel(a)) << 24) | 0x00FFFFFFu;
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    softDots_[pixels] = t;
    return t;
}

void RenderSystem::DropTextures() {
    for (auto& [key, e] : textures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    textures_.clear();
    opaque_.clear();
    for (auto& [px, t] : softDots_)
        if (t) SDL_DestroyTexture(t);
    softDots_.clear();
    textureBytes_ = 0;
}

void RenderSystem::FreeTexture(std::map<TextureKey, TextureEntry>::iterator it) {
    opaque_.erase(it->second.texture);
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    textureBytes_ -= it->second.bytes;
    textures_.erase(it);
}

void RenderSystem::EvictTextures() {
    // RGBA bytes of a quarter of the picture's output pixels.
    const size_t big = static_cast<size_t>(layout_.viewportW) * static_cast<size_t>(layout_.viewportH);
    // Entries of one asset sit together in the map (it is ordered by asset first). A few dozen
    // entries: the sweep costs about a microsecond a draw.
    for (auto first = textures_.begin(); first != textures_.end();) {
        auto end = first;
        uint64_t newest = 0;
        for (; end != textures_.end() && std::get<0>(end->first) == std::get<0>(first->first); ++end)
            newest = std::max(newest, end->second.lastUsed);
        const bool drawnNow = newest + kSupersededDraws >= drawCounter_;
        for (auto it = first; it != end;) {
            const uint64_t idle = drawCounter_ - it->second.lastUsed;
            auto next = std::next(it);
            if ((drawnNow && idle > kSupersededDraws) || (it->second.bytes > big && idle > kBigIdleDraws) ||
                idle > kStaleDraws)
                FreeTexture(it);
            it = next;
        }
        first = end;
    }
    if (textureBytes_ <= kTextureBudget) return;
    // Least recently used first; what this frame drew stays.
    std::vector<std::pair<uint64_t, TextureKey>> order;
    for (const auto& [key, e] : textures_)
        if (e.lastUsed < drawCounter_) order.emplace_back(e.lastUsed, key);
    std::sort(order.begin(), order.end());
    for (const auto& [used, key] : order) {
        if (textureBytes_ <= kTextureBudget / 2) break;
        FreeTexture(textures_.find(key));
    }
}

// ---------------------------------------------------------------------------------------------
// window

void RenderSystem::UpdateLayout() {
    if (!window_ || !renderer_) return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) ow = ww, oh = wh;
    const float oldScale = layout_.scale;
    layout_ = ViewLayout::Fit(ww, wh, ow, oh, config_.width, config_.height);
    if (std::fabs(layout_.scale - oldScale) > 1e-4f) {
        // Pictures are rasterized for the output pixels they cover: a new scale wants new ones.
        DropTextures();
        for (auto& l : resetListeners_) l();
    }
}

void RenderSystem::NoteNormalRect() {
    if (!window_) return;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    WindowRect r;
    SDL_GetWindowPosition(window_, &r.x, &r.y);
    SDL_GetWindowSize(window_, &r.w, &r.h);
    if (r.w > 0 && r.h > 0) normalRect_ = r;
}

WindowPlacement RenderSystem::windowPlacement() const {
    WindowPlacement p;
    p.rect = normalRect_;
    p.fullscreen = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return p;
}

void RenderSystem::ShowWindow(const std::optional<WindowPlacement>& remembered, bool fitToDisplay) {
    if (!window_) return;
    std::vector<WindowRect> usable;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect b{};
        if (SDL_GetDisplayUsableBounds(i, &b) == 0 && b.w > 0 && b.h > 0) usable.push_back({b.x, b.y, b.w, b.h});
    }
    std::optional<WindowRect> rect = remembered ? RestoreWindow(remembered->rect, usable) : std::nullopt;
    if (!rect && fitToDisplay && !usable.empty()) {
        const int display = SDL_GetWindowDisplayIndex(window_);
        const size_t i = display >= 0 && static_cast<size_t>(display) < usable.size() ? static_cast<size_t>(display) : 0;
        rect = FitWindow(usable[i], config_.width, config_.height);
    }
    if (rect) {
        SDL_SetWindowSize(window_, rect->w, rect->h);
        SDL_SetWindowPosition(window_, rect->x, rect->y);
        normalRect_ = *rect;
    }
    SDL_ShowWindow(window_);
    if (rect && remembered && remembered->fullscreen) ToggleFullscreen();
    UpdateLayout();
}

void RenderSystem::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) break;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
                e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                UpdateLayout();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                NoteNormalRect();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            DropTextures();
            for (auto& l : resetListeners_) l();
            UpdateLayout();
            break;
        default: break;
    }
}

void RenderSystem::ToggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::DiagnosticOnce("fullscreen", std::string("fullscreen is not available: ") + SDL_GetError());
    UpdateLayout();
}

// ---------------------------------------------------------------------------------------------
// drawing

void RenderSystem::BeginPicture() {
    // Bars: the whole target, whatever the viewport (skipped when the picture fills it: a
    // full-size fill costs as much as a big sprite in software).
    SDL_RenderSetScale(renderer_, 1.f, 1.f);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (layout_.viewportW != layout_.outputW || layout_.viewportH != layout_.outputH || !config_.headless) {
        SDL_SetRenderDrawColor(renderer_, kBarLevel, kBarLevel, kBarLevel, 255);
        SDL_RenderClear(renderer_);
    }
    // The viewport is given in output pixels (scale 1), then the scale makes screen pixels.
    const SDL_Rect vp{layout_.viewportX, layout_.viewportY, layout_.viewportW, layout_.viewportH};
    SDL_RenderSetViewport(renderer_, &vp);
    SDL_RenderSetScale(renderer_, static_cast<float>(layout_.viewportW) / config_.width,
                       static_cast<float>(layout_.viewportH) / config_.height);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void RenderSystem::EndPicture() {
    // Leave the renderer at identity: SDL maps touch events through the current viewport.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderSetScale(renderer_, 1.f, 1.f);
    SDL_RenderSetViewport(renderer_, nullptr);
}

void RenderSystem::DrawFrame() {
    ++drawCounter_;
    BeginPicture();
    Camera* cam = mainCamera();
    const Color bg = cam ? cam->backgroundColor : Color{0.f, 0.f, 0.f, 1.f};
    SDL_SetRenderDrawColor(renderer_, Channel(bg.r), Channel(bg.g), Channel(bg.b), 255);
    const SDL_FRect all{0.f, 0.f, static_cast<float>(config_.width), static_cast<float>(config_.height)};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(renderer_, &all);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    if (cam) {
        const Vec3 c = cam->transform().position();
        const float ppu = static_cast<float>(config_.height) / (2.f * std::max(cam->orthographicSize, 1e-6f));
        DrawContext dc(*this, renderer_, {c.x, c.y}, ppu, config_.width, config_.height, layout_.scale,
                       !config_.headless);
        dc.SetMaxTextureSide(std::min(maxTextureSide_, 2 * std::max(layout_.outputW, layout_.outputH)));
        SDL_RendererInfo info{};
        dc.SetSoftware(SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0);
        drawList_.clear();
        for (Renderer* r : renderers_)
            if (r->isActiveAndEnabled()) drawList_.push_back(r);
        std::sort(drawList_.begin(), drawList_.end(), [](const Renderer* a, const Renderer* b) {
            return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->drawSeq_ < b->drawSeq_;
        });
        for (Renderer* r : drawList_) r->Draw(dc);
    }
    for (auto& draw : overlays_) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        draw(*this);
    }
    EndPicture();
    EvictTextures();
}

void RenderSystem::OnDraw(Runtime&) {
    if (config_.headless || !renderer_) return;  // headless draws only for screenshots
    DrawFrame();
    SDL_RenderPresent(renderer_);
}

bool RenderSystem::EnsureOffscreen(std::string& error) {
    if (renderer_) return true;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, config_.width, config_.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        error = std::string("cannot make an offscreen picture: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        error = std::string("cannot make the software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    layout_ = ViewLayout::Fit(config_.width, config_.height, config_.width, config_.height, config_.width,
                              config_.height);
    return true;
}

bool RenderSystem::DrawOffscreen(std::string& error) {
    if (!open_ || !config_.headless) {
        error = "the offscreen picture is for headless runs";
        return false;
    }
    if (!EnsureOffscreen(error)) return false;
    DrawFrame();
    return true;
}

bool RenderSystem::Screenshot(const std::string& pngPath, std::string& error) {
    if (!open_) {
        error = "drawing is not open";
        return false;
    }
    if (config_.headless) {
        if (!DrawOffscreen(error)) return false;
        return SavePng(surface_, pngPath, error);
    }
    if (!renderer_) {
        error = "there is no renderer";
        return false;
    }
    // Draw, read the picture back before presenting (the back buffer is undefined after).
    DrawFrame();
    const SDL_Rect vp{layout_.viewportX, layout_.viewportY, layout_.viewportW, layout_.viewportH};
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, vp.w, vp.h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot != nullptr;
    if (ok && SDL_RenderReadPixels(renderer_, &vp, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0) {
        error = std::string("cannot read the window back: ") + SDL_GetError();
        ok = false;
    }
    SDL_RenderPresent(renderer_);
    if (ok) {
        ok = SavePng(shot, pngPath, error);
    } else if (!shot) {
        error = std::string("cannot make a picture: ") + SDL_GetError();
    }
    if (shot) SDL_FreeSurface(shot);
    return ok;
}

}  // namespace eng
