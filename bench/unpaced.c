// Preloaded into the game by `bench/window-run --unpaced`: the main thread's sleeps return at
// once, so frames run back to back and each finds in the caches what the one before left there.
// Every skipped sleep (one a frame: the frame loop's) adds one to the 64-bit counter in the file
// named by HOOKRUN_UNPACED_COUNTER, which window-run reads while the game runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static volatile uint64_t* counter;

__attribute__((constructor)) static void Open(void) {
    const char* path = getenv("HOOKRUN_UNPACED_COUNTER");
    if (!path) return;
    const int fd = open(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(uint64_t)) == 0) {
        void* p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) counter = p;
    }
    close(fd);
}

// True (and counted) for a sleep of the main thread, which is skipped.
static int Skip(void) {
    if (gettid() != getpid()) return 0;
    if (counter) __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    return 1;
}

int nanosleep(const struct timespec* req, struct timespec* rem) {
    static int (*real)(const struct timespec*, struct timespec*);
    if (Skip()) return 0;
    if (!real) real = (int (*)(const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "nanosleep");
    return real(req, rem);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec* rem) {
    static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
    if (Skip()) return 0;
    if (!real) real = (int (*)(clockid_t, int, const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "clock_nanosleep");
    return real(clock, flags, req, rem);
}
