/*
 * Wraps the system's dynamic loader where libraries are opened by name: Open gives the handle that
 * Find searches, and elsewhere both just report failure.
 */
#include "engine/core/late_library.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace eng::late {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void* Open(const char* file, std::string& error) {
    // Kept open for the process's life; its own symbols stay its own.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror also clears it, so the message is taken once and kept for both uses.
        const char* why = dlerror();
        error = std::string("cannot load ") + file + ": " + (why ? why : "unknown error");
    }
    return library;
}

void* Find(void* library, const char* file, const char* name, std::string& error) {
    // Clears any older loader error; success is judged by the pointer alone.
    dlerror();
    void* f = dlsym(library, name);
    if (!f) error = std::string(file) + " has no " + name;
    return f;
}
#else
void* Open(const char* file, std::string& error) {
    error = std::string("libraries are not opened by name here: ") + file;
    return nullptr;
}

void* Find(void*, const char* file, const char* name, std::string& error) {
    error = std::string(file) + " has no " + name;
    return nullptr;
}
#endif

}  // namespace eng::late
