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
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "read_text.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one finished run. The code is -1 when the command's status is no normal exit, so
// such an end can't pass for an expected 0 or 2.
struct Result {
    int code;
    std::string output;  // stdout and stderr
};

// Runs the executable through popen's shell and blocks until its output ends, so arguments follow
// shell quoting: '' in args reaches the program as one empty argument. There is no timeout here,
// unlike in Wait, so a run needs an end of its own, such as --frames or a scripted quit.
Result Hookrun(const std::string& args) {
    const std::string cmd = std::string(HOOKRUN_BIN) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    // The output is read to its end first; pclose then waits for the command and gives the raw
    // wait status, which the macros below take apart.
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Starts hookrun with `args` (through the shell, with stdout and stderr to `log`) and returns
// its pid without waiting.
pid_t Spawn(const std::string& args, const std::string& log, const std::string& env = "") {
    // exec replaces the shell with the game, so the pid that fork returns is the game's own and a
    // signal sent to it reaches the game rather than a shell around it. The env text goes in front
    // as NAME=value assignments.
    const std::string cmd = env + " exec " + std::string(HOOKRUN_BIN) + " " + args + " >" + log + " 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        // Reached only when the shell could not be started. _exit skips the exit handlers and
        // buffered output that the child copied from the test process; exit would run and flush
        // them a second time.
        _exit(127);
    }
    return pid;
}

// Waits for `pid`; its exit code, or -1 after a signal or a timeout of `seconds` (it is killed).
int Wait(pid_t pid, int seconds = 60) {
    // The steady clock does not jump when the system time is set, so the deadline stays true.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs and its pid once it has ended, so
    // the loop polls every 20 ms until one of the two ways out.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // SIGKILL can't be caught, so this blocking wait is short; it collects the dead child,
            // which would otherwise stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the path exists, false after the timeout. The tests let a spawned game dump to a file
// and take its appearance as the sign that the game has reached that frame. It tells of existence
// alone, not that the content is complete.
bool WaitForFile(const fs::path& p, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!fs::exists(p))
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

// Gives each test a folder of its own for scripts, dumps and saves, emptied before the test and
// deleted after it. Write and Read take names inside that folder, while the command lines need
// full paths, which is why Write returns one.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the test's name does
        // the same for tests of one program.
        dir = fs::temp_directory_path() /
              ("hookrun-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an interrupted run could have this
        // very name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path goes into a command.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    nlohmann::json Read(const std::string& name) {
        std::ifstream in(dir / name);
        // parse throws on a missing, empty or malformed file, so a dump that was not written fails
        // the test here.
        return nlohmann::json::parse(in);
    }
    fs::path dir;
};

// A script line starts with the frame at which it is carried out: the value stored at frame 2 has
// to show in the dump of frame 3.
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
    // No --fps is given, so this also pins the default of 60: three frames make 0.05 s of game
    // time. The tolerance leaves room for rounding in the sum.
    EXPECT_NEAR(d["time"].get<double>(), 3.0 / 60.0, 1e-12);
    EXPECT_EQ(d["store"]["TotalDiamonds"], 42);
    for (const auto& o : d["objects"])
        for (const char* key : {"path", "name", "tag", "active", "activeInHierarchy", "position", "localPosition",
                                "localScale", "rotation", "components"})
            EXPECT_TRUE(o.contains(key)) << key << " in " << o.dump();
    // The value written through the script survives into the next run.
    const std::string dump2 = (dir / "e.json").string();
    // Same data folder, but a script that stores nothing: the 42 can only come from the save.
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
    // Exit 0 also shows that clicking a hidden button is no script error, whereas a button that
    // does not exist ends the run with 2.
    ASSERT_EQ(r.code, 0) << r.output;
    nlohmann::json before = Read("hidden.json");
    EXPECT_EQ(before["scene"], "LightScene");
    // value() returns the -1 given here when the key is absent, so the check passes when the
    // handler has stored nothing under it.
    EXPECT_EQ(before["store"].value("Endless", -1), -1) << "a hidden button must not run its handler";
    for (const auto& o : before["objects"]) {
        if (o["name"] == "canvasMainMenu") {
            EXPECT_TRUE(o["activeInHierarchy"].get<bool>());
        }
    }
    EXPECT_EQ(Read("shown.json")["scene"], "Tutorial");
}

TEST_F(Cli, ATapOnTheBodyUnderTwoRopesCutsOneOfThem) {
    // The opening rope and a thrown one: both rope boxes reach past the body, so its centre lies
    // under both (and under the body's own collider).
    const std::string lead = "1 set-string Tutorial OK\n10 click ButtonClickPlay\n20 click ButtonClickEndlessMode\n"
                             "160 tap 600 200\n";
    const std::string data = (dir / "data").string(), before = (dir / "before.json").string();
    // The first of two runs with the same seed and opening lines. It finds out where the body is
    // at frame 175, which the second run needs for its tap.
    Result r = Hookrun("--headless --frames 175 --seed 1 --data-dir " + data + " --script " +
                       Write("a.txt", lead + "175 dump " + before + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    // Returns the number of objects with a RopeScript and copies the Player object out through the
    // reference. Without a Player in the dump, the caller's value stays as it was.
    auto playerAndHooks = [&](const nlohmann::json& d, nlohmann::json& player) {
        int hooks = 0;
        for (const auto& o : d["objects"]) {
            if (o["name"] == "Player") player = o;
            if (o["components"].contains("RopeScript")) ++hooks;
        }
        return hooks;
    };
    nlohmann::json player;
    // Both the ropes in the scene and the thrower's own count must be 2 before the tap, or a 1
    // afterwards would prove nothing.
    ASSERT_EQ(playerAndHooks(Read("before.json"), player), 2);
    ASSERT_EQ(player["components"]["ThrowHook"]["count"], 2);

    fs::remove_all(dir / "data");  // the same run again, with a tap on the body a frame later
    const std::string after = (dir / "after.json").string();
    // The script takes the position as text; to_string writes six decimals, far finer than a body
    // of radius 0.24 needs.
    const std::string tap = "176 world-tap " + std::to_string(player["position"][0].get<double>()) + " " +
                            std::to_string(player["position"][1].get<double>()) + "\n";
    r = Hookrun("--headless --frames 176 --seed 1 --data-dir " + data + " --script " +
                Write("b.txt", lead + tap + "176 dump " + after + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    // One rope is left, not none: the tap lies under both rope boxes but may cut a single one, and
    // the thrower's count has to agree with the scene.
    EXPECT_EQ(playerAndHooks(Read("after.json"), player), 1);
    EXPECT_EQ(player["components"]["ThrowHook"]["count"], 1);
}

TEST_F(Cli, BadArgumentsExitTwoNamingTheProblem) {
    // Each row holds one argument to refuse and the text its message must contain.
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit number holds;
    // ExtremeButValidNumbersRunAsGiven covers the largest that fits. The rows for signs, spaces
    // and trailing letters demand that the whole text be a plain number, not just its start.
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
        // EXPECT instead of ASSERT, so one failing row does not hide the rows after it; the
        // arguments are printed to tell them apart.
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mustMention), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST_F(Cli, ABadScriptLineExitsTwoNamingTheLine) {
    // The first line is valid, so the message has to count lines to name 2; "hop" is the unknown
    // command.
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
        // The braces close the stream, so all the bytes have left its buffer before the game opens
        // the file.
        std::ofstream f(dir / "data" / "progress.db", std::ios::binary);
        // A fixed seed gives the same 8192 bytes on each run, since the standard defines the
        // generator's sequence exactly.
        std::mt19937 gen(5);
        for (int i = 0; i < 8192; ++i) f.put(static_cast<char>(gen()));
    }
    const std::string dump = (dir / "d.json").string();
    Result r = Hookrun("--headless --frames 3 --data-dir " + (dir / "data").string() + " --script " +
                   Write("s.txt", "1 set-int BestDistance 5\n3 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("progress.db"), std::string::npos) << r.output;
    // The damaged save must be kept under another name, exactly once, and not simply deleted or
    // overwritten.
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir / "data"))
        if (e.path().filename().string().find("damaged") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1);
    // The store has to take writes in the same run that found the damage.
    EXPECT_EQ(Read("d.json")["store"]["BestDistance"], 5);
}

// Two games on one save folder: B takes a video reward late, A starts while B runs and buys
// two colours. Only B, the first, saves: no diamond is made (2600 with both colours) or lost.
TEST_F(Cli, ASecondGameOnTheSaveFolderPlaysWithoutSaving) {
    const std::string data = (dir / "data").string();
    // A first run lays down the shared save: the tutorial done and 2500 diamonds, enough for two
    // colours at 1000 each.
    ASSERT_EQ(Hookrun("--headless --frames 2 --data-dir " + data + " --script " +
                      Write("seed.txt", "1 set-string Tutorial OK\n1 set-int TotalDiamonds 2500\n"))
                  .code,
              0);
    const fs::path started = dir / "b_started.json";
    // B dumps at frame 10 to show it is up, then has tens of thousands of frames to go before its
    // click, so that A can start and finish in between.
    const pid_t b = Spawn("--headless --frames 61000 --data-dir " + data + " --script " +
                              Write("b.txt", "10 dump " + started.string() +
                                                 "\n60000 click ButtonClickGet100Coins\n61000 quit\n"),
                          (dir / "b.log").string());
    // A may start only now: which game counts as the first on the folder depends on this order.
    ASSERT_TRUE(WaitForFile(started));
    const Result a = Hookrun("--headless --frames 50 --data-dir " + data + " --script " +
                             Write("a.txt", "20 click ButtonClickShowShop\n30 click ShopItem2\n32 click ShopItem3\n"
                                            "40 dump " + (dir / "a.json").string() + "\n"));
    ASSERT_EQ(a.code, 0) << a.output;
    EXPECT_NE(a.output.find("another game is running on the save folder"), std::string::npos) << a.output;
    // 2500 less two colours at 1000 is 500, in A's own store; the save must not see it.
    EXPECT_EQ(Read("a.json")["store"]["TotalDiamonds"], 500) << "A plays on, from memory";
    ASSERT_EQ(Wait(b), 0) << ReadText(dir / "b.log");
    ASSERT_EQ(Hookrun("--headless --frames 2 --data-dir " + data + " --script " +
                      Write("check.txt", "1 dump " + (dir / "after.json").string() + "\n"))
                  .code,
              0);
    const nlohmann::json store = Read("after.json")["store"];
    // B's 2500 and the reward of 100. Had A's purchases reached the save, the purse or the colours
    // below would show it.
    EXPECT_EQ(store["TotalDiamonds"], 2600) << store.dump();
    // An entry whose value repeats its key is taken for an owned colour. FFFFFF is left out, so it
    // may be present without A having bought it.
    for (const auto& [key, value] : store.items())
        EXPECT_FALSE(value.is_string() && value.get<std::string>() == key && key != "FFFFFF")
            << "A's colour " << key << " was saved";
}

// The stand-ins of the two platform services, driven as a player would from the menu.
TEST_F(Cli, TheDiamondVideoPaysAHundredWithAdsWatchAndNothingWithCloseOrFail) {
    // What --ads is set to, and the purse expected after the first video. The runs name no data
    // folder, and the 0 expected right after the paying case holds only if nothing carries over
    // from run to run.
    const struct {
        const char* ads;
        int purse;
    } cases[] = {{"watch", 100}, {"close", 0}, {"fail", 0}};
    for (const auto& c : cases) {
        // Each pass writes the same two files again, so they must be read before the next run.
        const std::string during = (dir / "during.json").string(), after = (dir / "after.json").string();
        const std::string script = Write("ads.txt", "30 click ButtonClickGet100Coins\n45 dump " + during +
                                                        "\n420 click ButtonClickGet100Coins\n430 dump " + after + "\n");
        Result r = Hookrun("--headless --frames 430 --seed 1 --ads " + std::string(c.ads) + " --script " + script);
        ASSERT_EQ(r.code, 0) << c.ads << "\n" << r.output;
        nlohmann::json d = Read("during.json");
        EXPECT_EQ(d["timeScale"], 0.0) << c.ads << ": frozen while the video is fetched";
        EXPECT_EQ(d["log"], nlohmann::json::array({"Inside PauseGame()"})) << c.ads;
        nlohmann::json a = Read("after.json");
        // The second click comes just ten frames before this dump, so one reward is expected and
        // not 200. A purse that was never stored reads as 0.
        EXPECT_EQ(a["store"].value("TotalDiamonds", 0), c.purse) << c.ads;
        // The log had one entry at frame 45; a second pause needs the first request to have ended,
        // so three entries show that the game ran on in between.
        EXPECT_EQ(a["log"].size(), 3u) << c.ads << ": the second request is frozen again\n" << a["log"].dump();
    }
    // An unknown mode is refused like any other bad argument.
    EXPECT_EQ(Hookrun("--headless --frames 1 --ads maybe").code, 2);
    EXPECT_EQ(Hookrun("--headless --frames 1 --services sometimes").code, 2);
}

TEST_F(Cli, TheRankingScreenComesOverTheMenuAndTheServicesKeepTheirOwnDatabase) {
    // Both modes use one data folder, so the offline run starts on what the online run left there.
    for (const char* mode : {"online", "offline"}) {
        const std::string dump = (dir / "screen.json").string();
        Result r = Hookrun("--headless --frames 45 --services " + std::string(mode) + " --data-dir " +
                           (dir / "data").string() + " --script " +
                           Write("s.txt", "30 click ButtonClickShowRankingUI\n40 click ButtonClickShowShop\n45 dump " +
                                              dump + "\n"));
        ASSERT_EQ(r.code, 0) << r.output;
        nlohmann::json d = Read("screen.json");
        std::map<std::string, std::string> texts;
        bool shopShown = false;
        for (const auto& o : d["objects"]) {
            const std::string path = o["path"];
            // Names alone are not unique in the scene; the path prefix keeps the texts of other
            // canvases out of the map.
            if (path.starts_with("GameServicesScreen/") && o["components"].contains("Text"))
                texts[o["name"]] = o["components"]["Text"]["text"];
            if (o["name"] == "canvasShop") shopShown = o["active"].get<bool>();
        }
        // Indexing the map adds an empty text for a missing name, so a screen that did not open
        // fails the comparison instead of throwing.
        EXPECT_EQ(texts["Title"], "Leaderboards") << mode;
        EXPECT_EQ(texts["Player"], std::string(mode) == "online" ? "Signed in as Local player" : "Not signed in");
        // count adds nothing to the map, so it tells an absent notice from an empty one. The
        // notice belongs to the offline screen alone.
        EXPECT_EQ(texts.count("NotSignedIn"), std::string(mode) == "online" ? 0u : 1u) << mode;
        EXPECT_FALSE(shopShown) << mode << ": the menu under the screen takes no click";
    }
    // The services' records and the game's progress are two files in the same folder.
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "services.db"));
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "progress.db"));
}

TEST_F(Cli, ExtremeButValidNumbersRunAsGiven) {
    const std::string dump = (dir / "d.json").string();
    // The seed is 2^64 - 1, the largest unsigned 64-bit number, one below the value that
    // BadArgumentsExitTwoNamingTheProblem has refused.
    Result r = Hookrun("--headless --frames 2 --seed 18446744073709551615 --size 90x160 --script " +
                       Write("s.txt", "2 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Read("d.json")["frame"], 2);
}

// Stored keys and values may hold any bytes; the dump keeps them all as valid JSON.
TEST_F(Cli, DumpWritesStoredBytesThatAreNotUtf8AsValidJson) {
    const std::string dump = (dir / "d.json").string();
    // The byte ff occurs in no UTF-8 text, and c3 alone is the start of a two-byte character
    // without its second byte; c3 a9 is a complete one. C++ reads a hex escape as far as hex
    // digits go, so a space, a line break or the letter l has to follow each here.
    const std::string script = Write("s.txt", "1 set-string K \xff\n"
                                              "1 set-int \xff 1\n"
                                              "1 set-int \xc3 2\n"
                                              "1 set-string Name h\xc3\xa9llo\n"
                                              "1 dump " + dump + "\n");
    Result r = Hookrun("--headless --frames 1 --data-dir " + (dir / "data").string() + " --script " + script);
    ASSERT_EQ(r.code, 0) << r.output;
    const nlohmann::json d = Read("d.json");
    // A value that is not UTF-8 is dumped as an object with its bytes in hex, so it can't be
    // mistaken for a stored text "ff".
    EXPECT_EQ(d["store"]["K"], nlohmann::json({{"hex", "ff"}}));
    EXPECT_EQ(d["store"]["Name"], "h\xc3\xa9llo");
    // A JSON key must itself be a string, so entries with such keys go to an object of their own,
    // keyed by the hex of their bytes.
    EXPECT_EQ(d["storeHexKeys"], nlohmann::json({{"c3", 2}, {"ff", 1}}));
    // The same from the save file, in the next run.
    r = Hookrun("--headless --frames 1 --data-dir " + (dir / "data").string() + " --script " +
                Write("t.txt", "1 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Read("d.json")["storeHexKeys"], nlohmann::json({{"c3", 2}, {"ff", 1}}));
}

TEST_F(Cli, OutputThatCannotBeWrittenExitsTwo) {
    // This device opens normally and then fails each write as a full disk would, which tests the
    // writing and not just the opening. Not every system has it.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Result r = Hookrun("--headless --frames 2 --size 90x160 --screenshot /dev/full");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("/dev/full"), std::string::npos) << r.output;
    // The same failure by the other routes: a dump and then a screenshot asked for by the script
    // instead of an option.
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
    // The frame count is far beyond what Wait allows time for, so the signal has to end the run.
    // The reload request is stored at frame 1 and the dump comes at frame 2, so the request is
    // there to be cleared when the signal arrives.
    const pid_t pid = Spawn("--headless --frames 100000000 --data-dir " + data + " --script " +
                                Write("s.txt", "1 set-string Replay Replay\n2 dump " + ready.string() + "\n"),
                            (dir / "log.txt").string());
    ASSERT_TRUE(WaitForFile(ready));
    // The file can appear while its dump is still being written; the pause lets the game get back
    // to its loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    // Exit 0 means that the game handled the signal; Wait would give -1 had the signal killed it.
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
    // Gives a display from 100 to 899, clear of the low numbers that desktops use; process id
    // 12345 gives 345 and so display 445.
    const int display = 100 + ::getpid() % 800;
    // An X server creates this socket for its display, so its presence shows that clients can
    // connect.
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        const std::string name = ":" + std::to_string(display);
        // execlp looks the program up in PATH, as the check at the top did.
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

    // The first game has the display for its whole life and ends by its frame count.
    pid_t game = Spawn("--frames 20 --size 180x320 --data-dir " + data, (dir / "log1.txt").string(), env);
    EXPECT_EQ(Wait(game), 0) << ReadText(dir / "log1.txt");

    const fs::path ready = dir / "ready.json";
    // No --frames and no quit: the loss of the display is what has to end this game. The reload
    // request is stored before the dump that signals readiness.
    game = Spawn("--size 180x320 --data-dir " + data + " --script " +
                     Write("s.txt", "2 set-string Replay Replay\n3 dump " + ready.string() + "\n"),
                 (dir / "log2.txt").string(), env);
    // The result is kept and asserted only after the server has been stopped, as a failed
    // assertion leaves the test at once and would leave the server running.
    const bool started = WaitForFile(ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(xvfb, SIGTERM);
    // Waits until the server is really gone, so that the game's connection is broken before its
    // exit is awaited.
    waitpid(xvfb, nullptr, 0);
    ASSERT_TRUE(started) << ReadText(dir / "log2.txt");
    EXPECT_EQ(Wait(game), 1) << ReadText(dir / "log2.txt");  // Xlib's exit on a lost connection

    const std::string dump = (dir / "d.json").string();
    Result r = Hookrun("--headless --frames 1 --data-dir " + data + " --script " + Write("t.txt", "1 dump " + dump + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    // The exit code above is Xlib's and says nothing about the quit handlers; the cleared request
    // in the save does.
    EXPECT_EQ(Read("d.json")["store"]["Replay"], "");
}

}  // namespace

// --- recordings ---------------------------------------------------------------------------------

namespace {

// A recording with a dump added at frame `frame`, as a replay script.
std::string WithDump(const fs::path& recording, uint64_t frame, const std::string& dump) {
    // The recording goes in unchanged and the dump line follows it directly, so the recording has
    // to end with a line break or the two would run together. The recording has its own quit for
    // the same frame; the dump stands after it in the text.
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf() << frame << " dump " << dump << "\n";
    return text.str();
}

}  // namespace

TEST_F(Cli, ARecordedSessionReplaysToAnIdenticalDump) {
    // 1: the autoplayer on a fresh save, with a pause it gets out of by itself; 2: a scripted
    // player on the save the first left: clicks, world taps, a drag, the back key, store writes.
    const struct {
        const char* name;
        const char* options;
        std::string script;
    } sessions[] = {
        {"autoplay", "--autoplay --seed 11", "1 set-string Tutorial OK\n400 back\n"},
        {"scripted", "--seed 12",
         "20 click ButtonClickPlay\n40 click ButtonClickEndlessMode\n150 down 300 400\n150 move 350 420\n"
         "153 up 360 430\n180 world-tap 2.6 1.6\n240 click ButtonPauseRun\n250 click ButtonSound\n"
         "260 click ButtonClickReturn\n300 set-string CurrentColor 3BFFED\n"},
    };
    // Fifteen seconds of play at 60 frames a second, past the last scripted action, which is at
    // frame 400 or 300. The recorded run and the replay are dumped at this same frame.
    constexpr uint64_t kFrames = 900;
    const std::string data = (dir / "data").string();
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.name);
        const fs::path rec = dir / (std::string(s.name) + ".rec");
        const std::string recorded = (dir / (std::string(s.name) + "-rec.json")).string();
        const std::string replayed = (dir / (std::string(s.name) + "-rep.json")).string();
        Result r = Hookrun(std::string("--headless --frames ") + std::to_string(kFrames) + " " + s.options +
                           " --data-dir " + data + " --record " + rec.string() + " --script " +
                           Write(std::string(s.name) + ".txt", s.script + std::to_string(kFrames) + " dump " +
                                                                    recorded + "\n"));
        ASSERT_EQ(r.code, 0) << r.output;

        std::ifstream in(rec);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Takes everything after "--seed ", which is 7 characters long, so the seed must stay the
        // last option: "--autoplay --seed 11" gives 11.
        const std::string seed = std::string(s.options).substr(std::string(s.options).find("--seed ") + 7);
        // The heading has to name the settings of the session. For the version just the label is
        // looked for, so the test does not change with it.
        for (const std::string& line : std::vector<std::string>{"# seed: " + seed, "# fps: 60", "# size: 720x1280", "# version: "})
            EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
        // The recorded quit is what ends the replay below, which is given no --frames.
        EXPECT_NE(text.find("\n" + std::to_string(kFrames) + " quit\n"), std::string::npos) << text;

        // Replayed on an empty save, without the autoplayer: the recording holds all it needs.
        r = Hookrun("--headless --seed " + seed + " --script " +
                    Write(std::string(s.name) + "-replay.txt", WithDump(rec, kFrames, replayed)));
        ASSERT_EQ(r.code, 0) << r.output;
        // Read takes a name inside the test's folder, so the full path is cut back to its last
        // part.
        const nlohmann::json a = Read(fs::path(recorded).filename().string());
        const nlohmann::json b = Read(fs::path(replayed).filename().string());
        EXPECT_EQ(a["frame"], kFrames);
        EXPECT_EQ(a["scene"], "LightScene");
        // Compares the whole dumps: times, store, log and each object. A plain boolean check keeps
        // both from being printed on failure; the difference is shown instead, cut to 2000
        // characters.
        EXPECT_TRUE(a == b) << "the replay's dump differs:\n" << nlohmann::json::diff(a, b).dump(1).substr(0, 2000);
    }
}

// A file that cannot be created ends the start; one whose writes fail (a full disk) is named at
// once and the session plays to its end (its dump is written), then exits 2.
TEST_F(Cli, ARecordingThatCannotBeWrittenExitsTwo) {
    // The folder does not exist, so opening the recording already fails; the second part needs a
    // file that opens and then refuses its data.
    Result r = Hookrun("--headless --frames 2 --record /no/such/folder/rec.txt");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("/no/such/folder/rec.txt"), std::string::npos) << r.output;
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string dump = (dir / "end.json").string();
    r = Hookrun("--headless --frames 60 --autoplay --record /dev/full --script " +
                Write("s.txt", "60 dump " + dump + "\n"));
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("writing the recording /dev/full failed"), std::string::npos) << r.output;
    // The dump of the last frame proves that the failed recording did not cut the session short.
    EXPECT_EQ(Read("end.json")["frame"], 60);
}

// A world point too far out for any screen point presses nothing (said so), and the recording of
// such a session replays.
TEST_F(Cli, AWorldTapBeyondEveryScreenIsRefusedAndTheRecordingReplays) {
    const fs::path rec = dir / "far.rec";
    // 3.4e38 lies just below the largest float, so it is read as a finite number, but turning it
    // into screen points goes out of range. The later tap at 2.6 1.6 gives the recording an
    // ordinary press after the refused one.
    Result r = Hookrun("--headless --frames 240 --seed 3 --record " + rec.string() + " --script " +
                       Write("far.txt", "1 set-string Tutorial OK\n20 click ButtonClickPlay\n40 click ButtonClickEndlessMode\n"
                                        "200 world-tap 3.4e38 -3.4e38\n210 world-tap 2.6 1.6\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    // The far tap is the script's fourth line. It is reported by that number, yet the run still
    // exits 0.
    EXPECT_NE(r.output.find("script line 4: world-tap"), std::string::npos) << r.output;
    const std::string recording = ReadText(rec);
    // An infinite coordinate written to the recording would show up as this text.
    EXPECT_EQ(recording.find("inf"), std::string::npos) << recording;
    // The recording is used as a script just as it was written, with no dump added, and ends by
    // its own quit.
    r = Hookrun("--headless --seed 3 --script " + rec.string());
    EXPECT_EQ(r.code, 0) << r.output;
}
