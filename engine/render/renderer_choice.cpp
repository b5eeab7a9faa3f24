// The choice of a window's renderer: hardware with vsync where there is a GPU, else SDL's own
// software renderer (rather than an OpenGL that is itself done in software).
#include <SDL_opengl.h>

#include <filesystem>
#include <string>

#include "engine/render/render_internal.h"

namespace eng {

namespace {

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

}  // namespace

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

}  // namespace eng
