// The executable as tests and tools drive it: options, scripts, dumps, exit codes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>
#include <random>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Result {
    int code;
    std::string output;  // stdout and stderr
};

Result Hookrun(const std::string& args) {
    const std::string cmd = std::string(HOOKRUN_BIN) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Starts hookrun with `args` (through the shell, with stdout and stderr to `log`) and returns
// its pid without waiting.
pid_t Spawn(const std::string& args, const std::string& log, const std::string& env = "") {
    const std::string cmd = env + " exec " + std::string(HOOKRUN_BIN) + " " + args + " >" + log + " 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for `pid`; its exit code, or -1 after a signal or a timeout of `seconds` (it is killed).
int Wait(pid_t pid, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForFile(const fs::path& p, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!fs::exists(p))
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("hookrun-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    nlohmann::json Read(const std::string& name) {
        std::ifstream in(dir / name);
        return nlohmann::json::parse(in);
    }
    fs::path dir;
};

TEST_F(Cli, DumpAtFrameThreeShowsTheGameSceneWithEveryField) {
    const std::string dump = (dir / "d.json").string();
    const std::string script = Write("s.txt", "2 set-int TotalDiamonds 42\n3 dump " + dump + "\n");
    Result r = Hookrun("--headless --frames 3 --seed 7 --data-dir " + (dir / "data").string() + " --script " + script);
    ASSERT_EQ(r.code, 0) << r.output;
    nlohmann::json d = Read("d.json");
    for (const char* key : {"frame", "time", "unscaledTime", "timeScale", "scene", "store", "log", "objects"})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_EQ(d["frame"], 3);
    EXPECT_EQ(d["scene"], "LightScene");
    EXPECT_NEAR(d["time"].get<double>(), 3.0 / 60.0, 1e-12);
    EXPECT_EQ(d["store"]["TotalDiamonds"], 42);
    for (const auto& o : d["objects"])
        for (const char* key : {"path", "name", "tag", "active", "activeInHierarchy", "position", "localPosition",
                                "localScale", "rotation", "components"})
            EXPECT_TRUE(o.contains(key)) << key << " in " << o.dump();
    // The value written through the script survives into the next run.
    const std::string dump2 = (dir / "e.json").string();
    r = Hookrun("--headless --frames 1 --data-dir " + (dir / "data").string() + " --script " +
            Write("t.txt", "1 dump " + dump2 + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Read("e.json")["store"]["TotalDiamonds"], 42);
}

TEST_F(Cli, ClickPressesAShownButtonAndNothingForAHiddenOne) {
    // On a fresh save Play opens the tutorial; the mode buttons are hidden in the main menu.
    const std::string hidden = (dir / "hidden.json").string(), shown = (dir / "shown.json").string();
    Result r = Hookrun("--headless --frames 80 --seed 1 --data-dir " + (dir / "data").string() + " --script " +
                       Write("s.txt", "30 click ButtonClickEndlessMode\n40 dump " + hidden +
                                          "\n50 click ButtonClickPlay\n60 dump " + shown + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    nlohmann::json before = Read("hidden.json");
    EXPECT_EQ(before["scene"], "LightScene");
    EXPECT_EQ(before["store"].value("Endless", -1), -1) << "a hidden button must not run its handler";
    for (const auto& o : before["objects"]) {
        if (o["name"] == "canvasMainMenu") {
            EXPECT_TRUE(o["activeInHierarchy"].get<bool>());
        }
    }
    EXPECT_EQ(Read("shown.json")["scene"], "Tutorial");
}

TEST_F(Cli, BadArgumentsExitTwoNamingTheProblem) {
    const struct {
        std::string args;
        std::string mustMention;
    } cases[] = {
        {"--headless --bogus", "--bogus"},
        {"--headless --fps 0", "--fps"},
        {"--headless --fps abc", "--fps"},
        {"--headless --frames 0", "--frames"},
        {"--headless --frames -3", "--frames"},
        {"--headless --size 720", "--size"},
        {"--headless --size 10x10", "--size"},
        {"--headless --seed x", "--seed"},
        {"--headless --seed -1", "--seed"},
        {"--headless --seed +5", "--seed"},
        {"--headless --seed 18446744073709551616", "--seed"},
        {"--headless --frames 18446744073709551616", "--frames"},
        {"--headless --frames 1e3", "--frames"},
        {"--headless --size ''", "--size"},
        {"--headless --size '720x 1280'", "--size"},
        {"--headless --size +720x+1280", "--size"},
        {"--headless --size 720x1280x", "--size"},
        {"--headless --size 16384x16384 --screenshot x.png", "4096"},
        {"--headless --script /no/such/file", "/no/such/file"},
        {"--headless --frames 1 --scene Nowhere", "Nowhere"},
    };
    for (const auto& c : cases) {
        Result r = Hookrun(c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mustMention), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST_F(Cli, ABadScriptLineExitsTwoNamingTheLine) {
    const std::string script = Write("bad.txt", "1 back\n2 hop 1 2\n");
    Result r = Hookrun("--headless --frames 5 --script " + script);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("bad.txt:2"), std::string::npos) << r.output;
    // A click on a button that does not exist is a bad line too, found when it is carried out.
    r = Hookrun("--headless --frames 5 --script " + Write("click.txt", "2 click NoSuchButton\n"));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("NoSuchButton"), std::string::npos) << r.output;
}

TEST_F(Cli, ASaveFileOfRandomBytesIsSetAsideAndTheRunGoesOn) {
    fs::create_directories(dir / "data");
    {
        std::ofstream f(dir / "data" / "progress.db", std::ios::binary);
        std::mt19937 gen(5);
        for (int i = 0; i < 8192; ++i) f.put(static_cast<char>(gen()));
    }
    const std::string dump = (dir / "d.json").string();
    Result r = Hookrun("--headless --frames 3 --data-dir " + (dir / "data").string() + " --script " +
                   Write("s.txt", "1 set-int BestDistance 5\n3 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("progress.db"), std::string::npos) << r.output;
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir / "data"))
        if (e.path().filename().string().find("damaged") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(Read("d.json")["store"]["BestDistance"], 5);
}

TEST_F(Cli, ExtremeButValidNumbersRunAsGiven) {
    const std::string dump = (dir / "d.json").string();
    Result r = Hookrun("--headless --frames 2 --seed 18446744073709551615 --size 90x160 --script " +
                       Write("s.txt", "2 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Read("d.json")["frame"], 2);
}

// Stored keys and values may hold any bytes; the dump keeps them all as valid JSON.
TEST_F(Cli, DumpWritesStoredBytesThatAreNotUtf8AsValidJson) {
    const std::string dump = (dir / "d.json").string();
    const std::string script = Write("s.txt", "1 set-string K \xff\n"
                                              "1 set-int \xff 1\n"
                                              "1 set-int \xc3 2\n"
                                              "1 set-string Name h\xc3\xa9llo\n"
                                              "1 dump " + dump + "\n");
    Result r = Hookrun("--headless --frames 1 --data-dir " + (dir / "data").string() + " --script " + script);
    ASSERT_EQ(r.code, 0) << r.output;
    const nlohmann::json d = Read("d.json");
    EXPECT_EQ(d["store"]["K"], nlohmann::json({{"hex", "ff"}}));
    EXPECT_EQ(d["store"]["Name"], "h\xc3\xa9llo");
    EXPECT_EQ(d["storeHexKeys"], nlohmann::json({{"c3", 2}, {"ff", 1}}));
    // The same from the save file, in the next run.
    r = Hookrun("--headless --frames 1 --data-dir " + (dir / "data").string() + " --script " +
                Write("t.txt", "1 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Read("d.json")["storeHexKeys"], nlohmann::json({{"c3", 2}, {"ff", 1}}));
}

TEST_F(Cli, OutputThatCannotBeWrittenExitsTwo) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Result r = Hookrun("--headless --frames 2 --size 90x160 --screenshot /dev/full");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("/dev/full"), std::string::npos) << r.output;
    r = Hookrun("--headless --frames 2 --script " + Write("s.txt", "1 dump /dev/full\n"));
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("/dev/full"), std::string::npos) << r.output;
    r = Hookrun("--headless --frames 2 --size 90x160 --script " + Write("t.txt", "1 screenshot /dev/full\n"));
    EXPECT_EQ(r.code, 2) << r.output;
}

// A closed terminal (SIGHUP) ends the game as a quit does: the quit handlers clear the reload
// request, so the next start opens in the menu.
TEST_F(Cli, HangupRunsTheQuitHandlers) {
    const fs::path ready = dir / "ready.json";
    const std::string data = (dir / "data").string();
    const pid_t pid = Spawn("--headless --frames 100000000 --data-dir " + data + " --script " +
                                Write("s.txt", "1 set-string Replay Replay\n2 dump " + ready.string() + "\n"),
                            (dir / "log.txt").string());
    ASSERT_TRUE(WaitForFile(ready));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    EXPECT_EQ(Wait(pid), 0) << ReadText(dir / "log.txt");
    const std::string dump = (dir / "d.json").string();
    Result r = Hookrun("--headless --frames 1 --data-dir " + data + " --script " + Write("t.txt", "1 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Read("d.json")["store"]["Replay"], "");
}

// The windowed game on a virtual display: it closes with exit 0 (in the sanitizer build too),
// and when the display goes away under it, the quit handlers still run.
TEST_F(Cli, WindowClosesCleanlyAndALostDisplayStillQuits) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    const int display = 100 + ::getpid() % 800;
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        const std::string name = ":" + std::to_string(display);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x1400x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(WaitForFile(socket, 20)) << "Xvfb did not start";
    // The sanitizer build's own default (fast) unwinding: a full unwind of every allocation of the
    // GL driver takes minutes. The leak check at exit runs as a player's would.
    const std::string env = "DISPLAY=:" + std::to_string(display) +
                            " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1:abort_on_error=1";
    const std::string data = (dir / "data").string();

    pid_t game = Spawn("--frames 20 --size 180x320 --data-dir " + data, (dir / "log1.txt").string(), env);
    EXPECT_EQ(Wait(game), 0) << ReadText(dir / "log1.txt");

    const fs::path ready = dir / "ready.json";
    game = Spawn("--size 180x320 --data-dir " + data + " --script " +
                     Write("s.txt", "2 set-string Replay Replay\n3 dump " + ready.string() + "\n"),
                 (dir / "log2.txt").string(), env);
    const bool started = WaitForFile(ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    ASSERT_TRUE(started) << ReadText(dir / "log2.txt");
    EXPECT_EQ(Wait(game), 1) << ReadText(dir / "log2.txt");  // Xlib's exit on a lost connection

    const std::string dump = (dir / "d.json").string();
    Result r = Hookrun("--headless --frames 1 --data-dir " + data + " --script " + Write("t.txt", "1 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Read("d.json")["store"]["Replay"], "");
}

}  // namespace
