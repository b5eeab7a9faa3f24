// The remembered window file: what it keeps, and that a damaged one is named and set aside.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/window_state.h"

namespace fs = std::filesystem;

namespace {

class WindowState : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("hookrun-window-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / app::kWindowStateFile;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

TEST_F(WindowState, KeepsSizePlaceAndFullScreen) {
    std::string error;
    for (const eng::WindowPlacement p : {eng::WindowPlacement{{-1200, 30, 546, 972}, true},
                                         eng::WindowPlacement{{687, 54, 546, 972}, false},
                                         eng::WindowPlacement{{0, 0, 90, 160}, false},  // the smallest --size
                                         eng::WindowPlacement{{0, 0, 4096, 4096}, false}}) {
        ASSERT_TRUE(app::SaveWindowState(file, p, error)) << error;
        const auto back = app::LoadWindowState(file, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, p);
    }
    EXPECT_FALSE(fs::exists(dir / "window.json.tmp"));
}

TEST_F(WindowState, NoFileIsNoPlacementAndNoComplaint) {
    std::string error = "stale";
    EXPECT_FALSE(app::LoadWindowState(file, error));
    EXPECT_EQ(error, "");
}

TEST_F(WindowState, DamagedFileIsNamedAndGivesNoPlacement) {
    for (const char* text : {"", "garbage", "[1, 2]", R"({"x": 1, "y": 2, "width": 300, "height": 500})",
                             R"({"x": 1, "y": 2, "width": "300", "height": 500, "fullscreen": false})",
                             R"({"x": 1, "y": 2, "width": 0, "height": 500, "fullscreen": false})",
                             R"({"x": 1, "y": 2, "width": 300, "height": 99999999, "fullscreen": false})",
                             R"({"x": 1.5, "y": 2, "width": 300, "height": 500, "fullscreen": 1})",
                             // sizes --size refuses: a 1x1 window draws the picture at a crawl
                             R"({"x": 1, "y": 2, "width": 1, "height": 1, "fullscreen": false})",
                             R"({"x": 1, "y": 2, "width": 89, "height": 500, "fullscreen": false})",
                             R"({"x": 1, "y": 2, "width": 300, "height": 159, "fullscreen": false})",
                             R"({"x": 1, "y": 2, "width": 4097, "height": 500, "fullscreen": false})"}) {
        std::ofstream(file, std::ios::trunc) << text;
        std::string error;
        EXPECT_FALSE(app::LoadWindowState(file, error)) << text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << text << ": " << error;
    }
}

// What is not a small regular file is named and never read: a folder (it used to end the start
// with an uncaught exception), a FIFO (it used to block the start for good), and a file far
// larger than a placement (even one that holds a placement after a MiB of blanks).
TEST_F(WindowState, OnlyASmallRegularFileIsRead) {
    const std::string placement = R"({"x": 1, "y": 2, "width": 300, "height": 500, "fullscreen": false})";
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(file); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a MiB of blanks", [&] { std::ofstream(file) << std::string(1 << 20, ' ') << placement; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        c.make();
        std::string error;
        EXPECT_FALSE(app::LoadWindowState(file, error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
    fs::remove_all(file);
    std::ofstream(file) << std::string(3000, ' ') << placement;  // blanks within reason are fine
    std::string error;
    EXPECT_TRUE(app::LoadWindowState(file, error)) << error;
}

TEST_F(WindowState, UnwritableFolderSaysSo) {
    std::string error;
    EXPECT_FALSE(app::SaveWindowState(dir / "missing" / "window.json", {{0, 0, 10, 10}, false}, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
