// Shared libraries opened when first needed. A run that never draws (headless) needs neither
// SDL2_image nor SDL2_ttf nor fontconfig, and one without a sound device no SDL2_mixer; loading
// them and the libraries they bring at every start was most of the start-up. A user names the
// functions it calls once, in a list, and declares a table of them:
//
//   #define HOOKRUN_IMAGE_FUNCTIONS(X) X(IMG_SavePNG_RW) X(IMG_LoadSizedSVG_RW)
//   HOOKRUN_LATE_LIBRARY(ImageLibrary, "libSDL2_image-2.0.so.0", HOOKRUN_IMAGE_FUNCTIONS)
//
// which defines `struct ImageLibrary` (a pointer named as each function) and
// `const ImageLibrary* LoadImageLibrary(std::string& error)`: the table, made at the first call
// and kept for the process's life, or null with the reason (the failure is kept too: the library
// is not looked for again). Where libraries are not opened by name (a web page links them all
// into itself) the table holds the linked functions and never fails.
#pragma once

#include <string>

namespace eng::late {

// The library (found as the system's loader finds it), or null with the reason in `error`.
void* Open(const char* file, std::string& error);
// A function of an opened library, or null with the reason in `error`.
void* Find(void* library, const char* file, const char* name, std::string& error);

}  // namespace eng::late

#define HOOKRUN_LATE_SLOT(f) decltype(&::f) f = nullptr;

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define HOOKRUN_LATE_FIND(f)                                                       \
    if (ok) {                                                                      \
        void* found = ::eng::late::Find(library, file, #f, error);                 \
        ok = found != nullptr;                                                     \
        table.f = reinterpret_cast<decltype(table.f)>(found);                      \
    }
#define HOOKRUN_LATE_FILL(file, list)                                              \
    void* library = ::eng::late::Open(file, error);                               \
    bool ok = library != nullptr;                                                  \
    list(HOOKRUN_LATE_FIND)
#else
#define HOOKRUN_LATE_LINK(f) table.f = &::f;
#define HOOKRUN_LATE_FILL(file, list) \
    (void)file;                       \
    const bool ok = true;             \
    list(HOOKRUN_LATE_LINK)
#endif

#define HOOKRUN_LATE_LIBRARY(Name, libraryFile, list)                                  \
    struct Name {                                                                      \
        list(HOOKRUN_LATE_SLOT)                                                        \
    };                                                                                 \
    inline const Name* Load##Name(std::string& error) {                                \
        static Name table;                                                             \
        static int state = 0; /* 0 not tried, 1 loaded, 2 failed */                    \
        static std::string failure;                                                    \
        if (state == 0) {                                                              \
            const char* file = libraryFile;                                            \
            HOOKRUN_LATE_FILL(file, list)                                              \
            state = ok ? 1 : 2;                                                        \
            if (!ok) failure = error;                                                  \
        }                                                                              \
        if (state == 2) error = failure;                                               \
        return state == 1 ? &table : nullptr;                                          \
    }
