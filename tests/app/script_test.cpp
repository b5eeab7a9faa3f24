// The input script: what it accepts, and that every bad line is named.
#include <gtest/gtest.h>

#include "app/script.h"

namespace {

using app::Script;
using K = app::ScriptCommand::Kind;

// Frames 1 to 4 overlap on purpose: a tap presses in its own frame and releases in the next, so
// the releases share frames with later lines.
TEST(Script, ParsesEveryCommandAndSplitsTaps) {
    std::string error;
    auto s = Script::Parse(
        "# a comment\n"
        "1 tap 10 20   # trailing comment\n"
        "2 rdown 1.5 2\n"
        "3 world-tap -3 4.25\n"
        "4 set-string CurrentColor #FF00AA\n"
        "4 set-string Replay\n"
        "5 set-int TotalDiamonds -200\n"
        "6 click ButtonClickPlay\n"
        "7 back\n"
        "7 focus-lost\n"
        "8 dump out.json\n"
        "9 quit\n"
        "9 move 3.5 -2\n",
        "s.txt", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->At(1).size(), 1u);
    EXPECT_EQ(s->At(1)[0].kind, K::Down);
    ASSERT_EQ(s->At(2).size(), 2u);  // the tap's up lands in frame 2, before frame 2's own line
    EXPECT_EQ(s->At(2)[0].kind, K::Up);
    EXPECT_FLOAT_EQ(s->At(2)[0].x, 10.f);
    EXPECT_EQ(s->At(2)[1].kind, K::RDown);
    EXPECT_EQ(s->At(3)[0].kind, K::WorldDown);
    EXPECT_FLOAT_EQ(s->At(3)[0].y, 4.25f);
    // The release of frame 3's world-tap comes first, which moves the two set-string lines of
    // frame 4 to indexes 1 and 2.
    EXPECT_EQ(s->At(4)[0].kind, K::WorldUp);
    EXPECT_EQ(s->At(4)[1].value, "#FF00AA");  // '#' inside TEXT is no comment
    EXPECT_EQ(s->At(4)[2].value, "");         // TEXT may be empty
    EXPECT_EQ(s->At(5)[0].intValue, -200);
    EXPECT_EQ(s->At(6)[0].text, "ButtonClickPlay");
    EXPECT_EQ(s->At(7)[1].kind, K::FocusLost);
    EXPECT_EQ(s->At(9)[0].kind, K::Quit);
    // Commands of one frame keep their file order, and a line after quit in the same frame is
    // still kept.
    EXPECT_EQ(s->At(9)[1].kind, K::Move);
    EXPECT_FLOAT_EQ(s->At(9)[1].y, -2.f);
    EXPECT_EQ(s->lastFrame(), 9u);
}

// The value is the rest of the line, not a single word, so both spaces between "two" and "words"
// must survive.
TEST(Script, SetStringKeepsInnerSpaces) {
    std::string error;
    auto s = Script::Parse("3 set-string Name two  words\n", "s", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->At(3)[0].value, "two  words");
}

// Vertical tab, form feed and tab must separate fields as a space does. The tab after "back" must
// not count as an argument, or the line would be refused like "1 back now".
TEST(Script, EveryWhitespaceSeparatesFieldsAlike) {
    std::string error;
    auto s = Script::Parse("1\vset-string\fName\vtwo  words\n2\fback\t\n3\ttap\v1\f2\n", "s", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->At(1).size(), 1u);
    EXPECT_EQ(s->At(1)[0].text, "Name");
    EXPECT_EQ(s->At(1)[0].value, "two  words");
    EXPECT_EQ(s->At(2)[0].kind, K::Back);
    EXPECT_FLOAT_EQ(s->At(3)[0].y, 2.f);
}

TEST(Script, BadLinesAreNamedWithTheirNumber) {
    const struct {
        const char* text;
        const char* mustMention;
    } cases[] = {
        {"0 back", ":1:"},
        {"-1 back", "frame number"},
        {"x back", "frame number"},
        {"1", "command"},
        {"1 jump", "unknown command \"jump\""},
        {"1 tap 10", "usage: F tap X Y"},
        {"1 tap 10 abc", "numbers"},
        {"1 tap nan 3", "numbers"},
        {"1 back now", "usage: F back"},
        {"1 click", "usage: F click NAME"},
        {"1 set-int K 1.5", "32-bit integer"},
        {"1 set-int K 99999999999", "32-bit integer"},
        {"\n\n1 dump", ":3:"},
        {"18446744073709551615 tap 1 1", "no session reaches a frame after"},
        {"18446744073709551615 world-tap 1 1", "no session reaches a frame after"},
    };
    // The error string is new for each case, so a message left by an earlier one cannot satisfy
    // the checks.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Script::Parse(c.text, "bad.txt", error)) << c.text;
        EXPECT_NE(error.find("bad.txt"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mustMention), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace
