// The recorder against the script's reader: whatever a session holds, the recording reads back
// as the same input, and a write that fails is caught at once with only whole lines left.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "app/script.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "read_text.h"

namespace {

namespace fs = std::filesystem;
using app::Recorder;
using app::Script;
using app::ScriptCommand;
using K = ScriptCommand::Kind;

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        path = fs::temp_directory_path() / ("hookrun-recorder-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        fs::remove(path);
        eng::Log::SetEcho(true);
    }
    fs::path path;
    app::RecordingInfo info = [] {
        app::RecordingInfo i;
        i.seed = 7;
        i.width = 720;
        i.height = 1280;
        return i;
    }();
};

// One input the session took in, as the recording must give it back.
struct Expected {
    uint64_t frame = 0;
    K kind = K::Quit;
    float x = 0.f, y = 0.f;
    std::string key, value;
    int intValue = 0;
};

Expected Event(uint64_t frame, K kind, float x = 0.f, float y = 0.f) {
    Expected e;
    e.frame = frame;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

bool Same(const Expected& e, uint64_t frame, const ScriptCommand& c) {
    return e.frame == frame && e.kind == c.kind && e.x == c.x && e.y == c.y && e.key == c.text &&
           e.value == c.value && e.intValue == c.intValue;
}

// Random sessions (pointer events anywhere a float reaches, keys and texts of every separator,
// comment sign and line break) are recorded and read back: the file parses, every press,
// release, back key, focus change and store write comes back exactly, in order, and a store
// write that cannot be a script line is left out with a comment saying so.
TEST_F(RecorderTest, RandomSessionsReadBackAsTheSameInput) {
    const char alphabet[] = "ab#Z0 \t\v\f\r\n";
    const float points[] = {0.f, -0.f, 1.5f, -360.25f, 3.4e38f, -FLT_MAX, FLT_MIN, 1e-45f, 123456.789f};
    std::mt19937 rng(22);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto text = [&](size_t maxLength) {
        std::string s;
        for (size_t n = pick(maxLength + 1); n > 0; --n) s += alphabet[pick(sizeof alphabet - 1)];
        return s;
    };
    auto coordinate = [&]() {
        return pick(2) ? points[pick(std::size(points))] : std::uniform_real_distribution<float>(-2000.f, 2000.f)(rng);
    };
    for (int session = 0; session < 200; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        eng::Store save;  // memory only: what the session found
        std::vector<Expected> expected;
        size_t plainWrites = 0, dropped = 0;
        auto storeWrite = [&](uint64_t frame, bool isString, const std::string& key, const std::string& value, int n) {
            Expected e = Event(frame, isString ? K::SetString : K::SetInt);
            e.key = key;
            e.value = isString ? value : "";
            e.intValue = isString ? 0 : n;
            expected.push_back(e);
            if (key.find_first_not_of("abZ0") == std::string::npos && !key.empty() &&
                (!isString || value.find_first_not_of("abZ0") == std::string::npos))
                ++plainWrites;
        };
        for (int i = pick(4); i > 0; --i) {
            const std::string key = text(4);
            if (key.empty()) continue;
            if (pick(2)) save.SetString(key, text(6));
            else save.SetInt(key, static_cast<int>(rng()));
        }
        for (const auto& [key, v] : save.Snapshot()) storeWrite(1, v.isString, key, v.stringValue, v.intValue);

        Recorder rec;
        std::string error;
        ASSERT_TRUE(rec.Open(path.string(), info, save, error)) << error;
        uint64_t frame = 1;
        for (int step = 0; step < 40; ++step, frame += 1 + pick(3)) {
            if (pick(3) == 0) {  // the script's store writes come before the frame's input
                ScriptCommand c{};
                c.kind = pick(2) ? K::SetString : K::SetInt;
                c.text = text(4);
                c.value = c.kind == K::SetString ? text(6) : "";
                c.intValue = c.kind == K::SetInt ? static_cast<int>(rng()) : 0;
                if (!c.text.empty()) {
                    storeWrite(frame, c.kind == K::SetString, c.text, c.value, c.intValue);
                    rec.ScriptLine(frame, c);
                }
            }
            std::vector<eng::InputEvent> events;
            for (int e = pick(4); e > 0; --e) {
                eng::InputEvent ev{};
                const eng::Vec2 at{coordinate(), coordinate()};
                switch (pick(4)) {
                    case 0:
                        ev.kind = eng::InputEvent::Kind::Button;
                        ev.button = pick(2) ? eng::PointerButton::Primary : eng::PointerButton::Secondary;
                        ev.flag = pick(2);
                        ev.at = at;
                        expected.push_back(Event(frame,
                                                 ev.button == eng::PointerButton::Primary ? (ev.flag ? K::Down : K::Up)
                                                                                          : (ev.flag ? K::RDown : K::RUp),
                                                 at.x, at.y));
                        break;
                    case 1: ev.kind = eng::InputEvent::Kind::Move; ev.at = at; break;
                    case 2: ev.kind = eng::InputEvent::Kind::Back; expected.push_back(Event(frame, K::Back)); break;
                    default:
                        ev.kind = eng::InputEvent::Kind::Focus;
                        ev.flag = pick(2);
                        expected.push_back(Event(frame, ev.flag ? K::FocusGained : K::FocusLost));
                        break;
                }
                events.push_back(ev);
            }
            rec.Input(frame, events);
        }
        ASSERT_TRUE(rec.Finish(frame, error)) << error;

        const std::string file = ReadText(path);
        const std::optional<Script> script = Script::Parse(file, "rec.txt", error);
        ASSERT_TRUE(script) << error << "\n" << file;
        size_t next = 0;
        bool quit = false;
        for (uint64_t f = 1; f <= script->lastFrame(); ++f) {
            for (const ScriptCommand& c : script->At(f)) {
                if (c.kind == K::Move) continue;  // drags: where the pointer is, checked at the presses
                if (c.kind == K::Quit) {
                    quit = f == frame;
                    continue;
                }
                // Store writes that could not be written are skipped; nothing else may be.
                while (next < expected.size() && !Same(expected[next], f, c) &&
                       (expected[next].kind == K::SetInt || expected[next].kind == K::SetString)) {
                    ++next;
                    ++dropped;
                }
                ASSERT_LT(next, expected.size()) << "line " << c.line << " was never played\n" << file;
                ASSERT_TRUE(Same(expected[next], f, c))
                    << "line " << c.line << " reads back differently (kind " << int(c.kind) << ", \"" << c.text
                    << "\", \"" << c.value << "\"; played: frame " << expected[next].frame << ", kind "
                    << int(expected[next].kind) << ", \"" << expected[next].key << "\", \"" << expected[next].value
                    << "\")\n" << file;
                ++next;
            }
        }
        for (; next < expected.size(); ++next, ++dropped)
            EXPECT_TRUE(expected[next].kind == K::SetInt || expected[next].kind == K::SetString)
                << "an input of frame " << expected[next].frame << " is missing\n" << file;
        EXPECT_TRUE(quit) << file;
        EXPECT_LE(dropped, expected.size() - plainWrites);
        size_t comments = 0;
        for (size_t at = file.find("# not recorded: "); at != std::string::npos; at = file.find("# not recorded: ", at + 1))
            ++comments;
        EXPECT_EQ(comments, dropped) << file;
    }
}

// The file may grow only a little past its header: the failing write is seen in the frame it
// happens, the file is cut back to whole lines and ends with a quit there, and Finish reports it.
TEST_F(RecorderTest, AFailedWriteIsCaughtAtOnceAndLeavesOnlyWholeLines) {
    eng::Store save;
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.Open(path.string(), info, save, error)) << error;
    const uintmax_t header = fs::file_size(path);
    const std::string line = "1 down 100 200\n";  // as the recorder writes each frame below

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = header + 3 * line.size() + 10;  // room for three frames and part of a fourth
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    uint64_t frame = 1;
    for (; frame < 9 && rec.open(); ++frame) {
        eng::InputEvent ev{};
        ev.kind = eng::InputEvent::Kind::Button;
        ev.button = eng::PointerButton::Primary;
        ev.flag = true;
        ev.at = {100.f, 200.f};
        rec.Input(frame, {ev});
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(frame - 1, 4u) << "the failed write of frame 4 went unnoticed";
    EXPECT_FALSE(rec.Finish(60, error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find("frame 4"), std::string::npos) << error;
    const std::string file = ReadText(path);
    ASSERT_EQ(file.size(), header + 3 * line.size() + std::string("4 quit\n").size()) << file;
    EXPECT_EQ(file.substr(header), "1 down 100 200\n2 down 100 200\n3 down 100 200\n4 quit\n");
    EXPECT_TRUE(Script::Parse(file, "rec.txt", error)) << error;
}

}  // namespace
