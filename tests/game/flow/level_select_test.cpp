// Level parameters, choosing a level, and the pages of level buttons with their locks and stars.
#include <climits>
#include <string>

#include "flow_world.h"

namespace flowtest {
namespace {

namespace keys = game::keys;
namespace prefs = game::prefs;

// Checks the level formulas as plain static calls, then the level buttons of a loaded scene. Where
// a test needs stars, open levels or a finished tutorial, it writes them to the store before
// Load(), and the buttons are then read back through their child objects. Child 0 of a level
// button holds the Button, child 1 the number and child 2 the row of three stars, so a change to
// that order in the scene breaks the helpers here.
class LevelSelectTest : public FlowWorld {
protected:
    // Stars of level button i as shown: '*' earned, '-' not earned, '?' any other picture.
    std::string StarsShown(int i) {
        std::string shown;
        eng::GameObject& row = Child(LevelButton(i), 2);
        for (int k = 0; k < 3; ++k) {
            const eng::Sprite& s = Child(row, k).GetComponent<eng::Image>()->sprite;
            // Compares with the manager's own two pictures, so two stars of three read "**-". A
            // '?' matches no expected string below and fails the test.
            shown += s == gm().normalStar ? '*' : s == gm().emtpyStar ? '-' : '?';
        }
        return shown;
    }
    eng::Text& Number(int i) { return *Child(LevelButton(i), 1).GetComponent<eng::Text>(); }
    eng::Button& ButtonOf(int i) { return *Child(LevelButton(i), 0).GetComponent<eng::Button>(); }

    struct ButtonLook {
        int number;
        bool open;
        const char* stars;
    };
    // i is the place on the page, while page[i].number is the level shown there. The array type
    // fixes the page at nine buttons, so a tenth row does not compile.
    void ExpectPage(const ButtonLook (&page)[9], int fontSize) {
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE("button " + std::to_string(i + 1));
            EXPECT_EQ(Number(i).text, std::to_string(page[i].number));
            EXPECT_EQ(Number(i).fontSize, fontSize);
            EXPECT_EQ(ButtonOf(i).interactable, page[i].open);
            EXPECT_EQ(StarsShown(i), page[i].stars);
            // Must hold after a page turn too: a listener left over from the page before would
            // make one tap run two clicks.
            EXPECT_EQ(ButtonOf(i).listenerCount(), 1);
        }
    }
};

// Speed is 0.5 + 0.025 * level up to 1.3: level 10 gives 0.75, level 31 gives 1.275 and level 32
// reaches the cap. Distance and diamonds are both 10 * level + 10 and go on growing past it.
TEST_F(LevelSelectTest, ParametersFollowTheLevelNumberInFloats) {
    struct Case {
        int level;
        float speed;
        int distance;
        int target;
    };
    const Case cases[] = {{1, 0.525f, 20, 20}, {10, 0.75f, 110, 110}, {31, 1.275f, 320, 320},
                          {32, 1.3f, 330, 330}, {80, 1.3f, 810, 810}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        EXPECT_FLOAT_EQ(GameManager::ReturnSpeedLevel(c.level), c.speed);
        EXPECT_EQ(GameManager::ReturnDistanceLevel(c.level), c.distance);
        EXPECT_EQ(GameManager::ReturnTargetDiamondsLevel(c.level), c.target);
    }
    // The cap is reached exactly at level 32, and it is exactly the float 1.3.
    EXPECT_LT(GameManager::ReturnSpeedLevel(31), 1.3f);
    EXPECT_EQ(GameManager::ReturnSpeedLevel(32), 1.3f);
}

TEST_F(LevelSelectTest, ANumberOutsideTheLevelsPlaysTheNearestLevel) {
    EXPECT_EQ(GameManager::kLastLevel, 21474835);
    const struct {
        int number;
        int level;
    } cases[] = {{0, 1}, {-5, 1}, {INT_MIN, 1}, {21474835, 21474835}, {21474836, 21474835}, {INT_MAX, 21474835}};
    for (const auto& c : cases) {
        SCOPED_TRACE("number " + std::to_string(c.number));
        // The sum uses the clamped level, not the number passed in: 10 * 21474835 + 10 = 214748360
        // fits an int, 10 * INT_MAX would not.
        EXPECT_EQ(GameManager::ReturnDistanceLevel(c.number), 10 * c.level + 10);
        EXPECT_EQ(GameManager::ReturnTargetDiamondsLevel(c.number), 10 * c.level + 10);
        EXPECT_EQ(GameManager::ReturnSpeedLevel(c.number), c.level == 1 ? 0.525f : 1.3f);
    }
    prefs::SetString(keys::Tutorial, keys::kDone);
    Load();
    Step();
    // The click handler must clamp as well, so that the stored level, the title and the target
    // agree.
    gm().ButtonClickChooseLevel(INT_MAX);
    EXPECT_EQ(prefs::GetInt(keys::LevelReplay), 21474835);
    EXPECT_EQ(gm().textNameLevel->text, "Level 21474835");
    EXPECT_EQ(gm().targetDiamondsInLevel, 214748360);
}

// A level's own stars do not open it: level 3 shows three and stays locked because level 2 has
// none. Level 6 is locked as well, since level 5 is open but has no star.
TEST_F(LevelSelectTest, PagesShowLocksAndStarsFromTheStore) {
    prefs::SetInt(keys::Star(1), 2);   // opens level 2
    prefs::SetInt(keys::Star(3), 3);   // opens level 4
    prefs::SetInt(keys::Level(5), 1);  // opened without a star before it
    prefs::SetInt(keys::Star(12), 1);  // opens level 13
    Load();
    ExpectPage({{1, true, "**-"},
                {2, true, "---"},
                {3, false, "***"},
                {4, true, "---"},
                {5, true, "---"},
                {6, false, "---"},
                {7, false, "---"},
                {8, false, "---"},
                {9, false, "---"}},
               75);

    gm().ButtonClickNextPage();
    // Level 12 is locked despite its star, as level 11 has none.
    ExpectPage({{10, false, "---"},
                {11, false, "---"},
                {12, false, "*--"},
                {13, true, "---"},
                {14, false, "---"},
                {15, false, "---"},
                {16, false, "---"},
                {17, false, "---"},
                {18, false, "---"}},
               70);
}

TEST_F(LevelSelectTest, PageHandlersAdvanceWithoutLimitAndStopAtPageOne) {
    Load();
    gm().ButtonClickPreviousPage();
    EXPECT_EQ(gm().countPage, 1);
    EXPECT_EQ(Number(0).text, "1");
    gm().ButtonClickNextPage();
    gm().ButtonClickNextPage();
    EXPECT_EQ(gm().countPage, 3);
    // Page 3 starts at (3 - 1) * 9 + 1 = 19.
    EXPECT_EQ(Number(0).text, "19");
    EXPECT_EQ(Number(8).text, "27");
    EXPECT_FALSE(ButtonOf(0).interactable);
    gm().ButtonClickPreviousPage();
    EXPECT_EQ(Number(0).text, "10");
}

TEST_F(LevelSelectTest, ClickingAButtonStartsExactlyTheLevelItShowsNow) {
    prefs::SetInt(keys::Star(12), 1);
    prefs::SetString(keys::Tutorial, keys::kDone);
    Load();
    Step();
    gm().ButtonClickPlay();
    gm().ButtonClickLevelMode();
    EXPECT_EQ(prefs::GetInt(keys::Endless), 1);
    gm().ButtonClickNextPage();

    Click("LevelButton1");  // level 10: locked
    // A tap on a locked button changes neither the state nor the stored level, which still reads
    // 0.
    EXPECT_EQ(gm().statusGame, Status::Start);
    EXPECT_EQ(prefs::GetInt(keys::LevelReplay), 0);

    Click("LevelButton4");  // level 13, bound once although page 1 was laid out first
    EXPECT_EQ(gm().statusGame, Status::InGame);
    EXPECT_EQ(prefs::GetInt(keys::LevelReplay), 13);
    EXPECT_EQ(gm().textNameLevel->text, "Level 13");
    // 0.5 + 13 * 0.025 = 0.825, and 10 * 13 + 10 = 140 for both distance and diamonds.
    EXPECT_FLOAT_EQ(gm().speedGame, 0.825f);
    EXPECT_EQ(gm().distanceGame, 140.f);
    EXPECT_EQ(gm().targetDiamondsInLevel, 140);
    EXPECT_FALSE(Shown(gm().canvasLevelMode));
    EXPECT_FALSE(Shown(gm().canvasSelectionMode));
    EXPECT_FALSE(Shown(gm().canvasMainMenu));
}

}  // namespace
}  // namespace flowtest
