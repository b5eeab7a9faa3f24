// The remembered window file: what it keeps, and that a damaged one is named and set aside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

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
                                         eng::WindowPlacement{{687, 54, 546, 972}, false}}) {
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
                             R"({"x": 1.5, "y": 2, "width": 300, "height": 500, "fullscreen": 1})"}) {
        std::ofstream(file, std::ios::trunc) << text;
        std::string error;
        EXPECT_FALSE(app::LoadWindowState(file, error)) << text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << text << ": " << error;
    }
}

TEST_F(WindowState, UnwritableFolderSaysSo) {
    std::string error;
    EXPECT_FALSE(app::SaveWindowState(dir / "missing" / "window.json", {{0, 0, 10, 10}, false}, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
