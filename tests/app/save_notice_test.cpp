// The banner that tells the player progress is not being saved.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/save_notice.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

// Runs three phases on one store: saving works and no banner object exists, a lowered file size
// limit makes a commit fail and the banner shows, then the limit is lifted and frames run until
// the banner hides.
TEST(SaveNotice, ShowsWhileCommitsFailAndGoesWhenTheDiskIsBack) {
    eng::Log::SetEcho(false);
    std::string tmpl = (fs::temp_directory_path() / "save_notice.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    {
        eng::Store store(dir, [](const std::string&) {});
        eng::Runtime rt;
        app::SaveNotice notice;
        rt.AddSubsystem(&notice);
        rt.SetStore(&store);
        auto shown = [&] {
            // A null result means the banner was never created; an inactive object also counts as
            // not shown.
            const eng::GameObject* o = rt.FindByPath(app::SaveNotice::kObjectName);
            return o && o->activeSelf();
        };
        rt.Frame(1.0 / 60.0);
        EXPECT_EQ(rt.FindByPath(app::SaveNotice::kObjectName), nullptr) << "nothing to show while saving works";

        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // The default action of SIGXFSZ ends the process; ignored, the oversized write returns an
        // error instead.
        auto* handler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;  // past it writes fail as on a full disk
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // 300,000 bytes cannot fit under the 65,536-byte limit.
        store.SetString("big", std::string(300'000, 'b'));
        rt.Frame(1.0 / 60.0);  // its commit fails
        rt.Frame(1.0 / 60.0);
        // Taken while the limit holds, but checked only after the limit and handler are restored,
        // since both apply to the whole process.
        const bool shownWhileFull = shown();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, handler);
        EXPECT_TRUE(shownWhileFull);

        const auto until = std::chrono::steady_clock::now() + 4 * eng::Store::kFirstRetry;
        while (shown() && std::chrono::steady_clock::now() < until) {
            rt.Frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(shown()) << "saving works again: the banner goes";
        EXPECT_FALSE(store.savesFailing());
    }
    fs::remove_all(dir);
}

}  // namespace
