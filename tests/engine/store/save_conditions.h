// What a save meets, for the tests of the store and the game services: a full disk, and two
// games starting at the same moment.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <functional>

// Lowers the process's file-size limit for its lifetime; past it writes fail (EFBIG) as on a
// full disk, for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ok_ = getrlimit(RLIMIT_FSIZE, &old_) == 0;
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
    bool ok_ = false;
};

// Runs `game(child)` for child 0 and 1 in two forked processes released at the same moment,
// each exiting with what it returns; gives their exit statuses (-1: it did not exit).
inline std::array<int, 2> RunTwoAtOnce(const std::function<int(int child)>& game) {
    std::array<int, 2> statuses{-1, -1};
    int go[2];
    if (pipe(go) != 0) return statuses;
    pid_t pids[2] = {-1, -1};
    for (int child = 0; child < 2; ++child) {
        pids[child] = fork();
        if (pids[child] == 0) {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 1) _exit(3);
            _exit(game(child));
        }
    }
    close(go[0]);
    if (write(go[1], "xx", 2) != 2) statuses = {-1, -1};
    close(go[1]);
    for (int child = 0; child < 2; ++child) {
        int status = 0;
        if (pids[child] > 0 && waitpid(pids[child], &status, 0) == pids[child] && WIFEXITED(status))
            statuses[child] = WEXITSTATUS(status);
    }
    return statuses;
}
