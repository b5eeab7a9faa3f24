// RenderSystem's life and the frame's drawing: opening (headless or a window) and closing, the
// cameras and renderers tracked as components come and go, the overlays, and the draw itself:
// the bars, the camera's background, the renderers in drawing order, the overlays, then the
// texture eviction; in a software window, the fingerprint that spares drawing a picture already
// shown. The window, the renderer's choice, the texture cache, the screenshots and the PNG
// writer have files of their own.
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/draw_context.h"
#include "engine/render/render_internal.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

constexpr Uint8 kBarLevel = 0;  // letterbox bars: black

}  // namespace

SDL_Color DrawContext::ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

void DrawContext::FillPicture(SDL_Renderer* r, SDL_Color c, int w, int h) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
    const SDL_FRect all{0.f, 0.f, static_cast<float>(w), static_cast<float>(h)};
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(r, &all);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

void DrawContext::WillDraw(const SDL_Rect* opaqueOutputRect) {
    if (!backgroundPending_) return;
    backgroundPending_ = false;
    const int pw = static_cast<int>(std::lround(w_ * pixelScale_)), ph = static_cast<int>(std::lround(h_ * pixelScale_));
    if (opaqueOutputRect && opaqueOutputRect->x <= 0 && opaqueOutputRect->y <= 0 &&
        opaqueOutputRect->x + opaqueOutputRect->w >= pw && opaqueOutputRect->y + opaqueOutputRect->h >= ph)
        return;  // drawn over whole: the fill would not show
    FillPicture(r_, background_, w_, h_);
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

    if (!OpenWindow(error)) {
        Close();
        return false;
    }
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
    opaqueFormat_ = 0;
    software_ = false;
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit_ = false;
    open_ = false;
}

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

void RenderSystem::OnComponentsRemoved(const std::vector<Component*>& removed) {
    // renderers_ is in drawSeq_ order (given at addition, never reordered): each removed renderer
    // is found by a binary search and the list is closed up once, from the first freed place on.
    // A batch names each component once (an object is marked for removal once).
    removedAt_.clear();
    for (Component* c : removed) {
        if (auto* cam = ComponentCast<Camera>(c)) std::erase(cameras_, cam);
        if (auto* r = ComponentCast<Renderer>(c)) {
            const auto it = std::lower_bound(renderers_.begin(), renderers_.end(), r->drawSeq_,
                                             [](const Renderer* a, uint64_t seq) { return a->drawSeq_ < seq; });
            if (it != renderers_.end() && *it == r) removedAt_.push_back(static_cast<size_t>(it - renderers_.begin()));
        }
    }
    if (removedAt_.empty()) return;
    std::sort(removedAt_.begin(), removedAt_.end());
    size_t kept = removedAt_.front(), next = 0;
    for (size_t i = removedAt_.front(); i < renderers_.size(); ++i) {
        if (next < removedAt_.size() && removedAt_[next] == i) {
            ++next;
            continue;
        }
        renderers_[kept++] = renderers_[i];
    }
    renderers_.resize(kept);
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

void RenderSystem::BeginPicture() {
    // Bars: the whole target, whatever the viewport (skipped when the picture fills it: a
    // full-size fill costs as much as a big sprite in software).
    SDL_RenderSetScale(renderer_, 1.f, 1.f);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // A hardware renderer is cleared anyway: its picture is undefined after a present, and a clear
    // is what a GPU does best. In software every pixel is drawn over below.
    if (layout_.viewportW != layout_.outputW || layout_.viewportH != layout_.outputH || !software_) {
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

void RenderSystem::DrawFrame(Fingerprint* probe) {
    probe_ = probe;
    if (!probe) {
        ++drawCounter_;
        BeginPicture();
    }
    Camera* cam = mainCamera();
    const Color bg = cam ? cam->backgroundColor : Color{0.f, 0.f, 0.f, 1.f};
    const SDL_Color fill{Channel(bg.r), Channel(bg.g), Channel(bg.b), 255};
    if (probe) probe->Of(fill, layout_);
    if (cam) {
        const Vec3 c = cam->transform().position();
        const float ppu = static_cast<float>(config_.height) / (2.f * std::max(cam->orthographicSize, 1e-6f));
        DrawContext dc(*this, renderer_, {c.x, c.y}, ppu, config_.width, config_.height, layout_.scale,
                       !config_.headless);
        dc.SetMaxTextureSide(std::min(maxTextureSide_, 2 * std::max(layout_.outputW, layout_.outputH)));
        dc.SetSoftware(software_);
        dc.SetBackground(fill);
        dc.SetProbe(probe);
        drawList_.clear();
        for (Renderer* r : renderers_)
            if (r->isActiveAndEnabled()) drawList_.push_back(r);
        std::sort(drawList_.begin(), drawList_.end(), [](const Renderer* a, const Renderer* b) {
            return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->drawSeq_ < b->drawSeq_;
        });
        for (Renderer* r : drawList_) {
            if (!r->MayCoverPicture() && !probe) dc.WillDraw();
            r->Draw(dc);
        }
        if (!probe) dc.WillDraw();
    } else if (!probe) {
        DrawContext::FillPicture(renderer_, fill, config_.width, config_.height);
    }
    for (auto& draw : overlays_) {
        if (!probe) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        draw(*this);
    }
    probe_ = nullptr;
    if (probe) return;
    EndPicture();
    EvictTextures();
}

std::optional<uint64_t> RenderSystem::PictureFingerprint() {
    if (!renderer_) return std::nullopt;
    Fingerprint f;
    DrawFrame(&f);
    return f.value;
}

void RenderSystem::OnDraw(Runtime&) {
    if (config_.headless || !renderer_) return;  // headless draws only for screenshots
    if (software_) {
        // A software renderer draws into the window's own picture, which stays between presents:
        // a frame that would draw what is there already (a paused game, a still panel) only
        // presents it again, keeping the display's pace. The probe costs a walk of the frame
        // without its pixels; while the picture keeps changing it is taken less often (every
        // kMaxProbeSkip + 2 frames at most), so a picture that comes to rest is found within that.
        if (probeSkip_ > 0) {
            --probeSkip_;
            shown_.reset();
        } else {
            const std::optional<uint64_t> f = PictureFingerprint();
            if (shown_ == f) {
                probeBackoff_ = 0;
                ++framesRepeated_;
                SDL_RenderPresent(renderer_);
                return;
            }
            if (shown_) {
                probeBackoff_ = std::min(2 * probeBackoff_ + 1, kMaxProbeSkip);
                probeSkip_ = probeBackoff_;
            }
            shown_ = f;
        }
    }
    ++framesDrawn_;
    DrawFrame();
    SDL_RenderPresent(renderer_);
}

}  // namespace eng
