#include "app/leak_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define HOOKRUN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOOKRUN_LEAK_CHECK 1
#endif
#endif

#ifdef HOOKRUN_LEAK_CHECK
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>
#endif

namespace app {

void KeepGraphicsDriverForLeakCheck() {
#ifdef HOOKRUN_LEAK_CHECK
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) static_cast<std::vector<std::string>*>(out)->emplace_back(name);
            return 0;
        },
        &drivers);
    // Outside the iteration, which holds the loader's lock. NOLOAD: only what is loaded already;
    // NODELETE: a later dlclose leaves it mapped. The handle is kept on purpose.
    for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace app
