// Presses on buttons: what gets clicked, when, and what must not be.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

namespace {

using eng::Button;
using eng::GameObject;
using eng::Vec2;

// Records, in its Update, how many clicks had happened by then.
class ClickWatcher : public eng::ComponentOf<ClickWatcher> {
public:
    static constexpr std::string_view kTypeName = "ClickWatcher";
    const int* clicks = nullptr;
    std::vector<int> seen;
    void Update() override { seen.push_back(*clicks); }
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        ui.SetPictureSize(720, 1280);  // 2/3 screen pixel per reference pixel
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&ui);
        canvas = &rt.CreateObject("canvas");
        canvas->AddComponent<eng::Canvas>();
    }

    // A button with an image, centred at (cx, cy) reference pixels from the canvas's
    // bottom-left, 200×100 reference pixels, counting its clicks into clicks[name].
    Button& MakeButton(const std::string& name, GameObject* parent, Vec2 centre) {
        auto& o = rt.CreateObject(name, parent ? parent : canvas);
        auto& r = o.AddComponent<eng::RectTransform>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.sizeDelta = {200, 100};
        r.anchoredPosition = centre;
        o.AddComponent<eng::Image>();
        auto& b = o.AddComponent<Button>();
        b.AddListener([this, name] { ++clicks[name]; });
        return b;
    }
    GameObject& Cover(GameObject* parent, Vec2 centre, bool raycast) {
        auto& o = rt.CreateObject("cover", parent ? parent : canvas);
        auto& r = o.AddComponent<eng::RectTransform>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.sizeDelta = {400, 400};
        r.anchoredPosition = centre;
        o.AddComponent<eng::Image>().raycastTarget = raycast;
        return o;
    }
    // Reference pixels (y up) to screen pixels (y down) of the 720×1280 picture.
    static Vec2 Screen(Vec2 ref) { return {ref.x * 2.f / 3.f, 1280.f - ref.y * 2.f / 3.f}; }

    void Down(Vec2 ref) {
        input.QueueButton(eng::PointerButton::Primary, true, Screen(ref));
        Frame();
    }
    void Up(Vec2 ref) {
        input.QueueButton(eng::PointerButton::Primary, false, Screen(ref));
        Frame();
    }
    void Tap(Vec2 ref) {
        Down(ref);
        Up(ref);
    }
    void Frame() { rt.Frame(1.0 / 60.0); }

    // Declared before the runtime so that they outlive it.
    eng::InputSystem input;
    eng::UISystem ui;
    eng::Runtime rt;
    GameObject* canvas = nullptr;
    std::map<std::string, int> clicks;
};

TEST_F(ButtonTest, ClickFiresOnReleaseInsideTheButtonThatWasPressed) {
    MakeButton("a", nullptr, {300, 300});
    MakeButton("b", nullptr, {700, 300});
    Frame();

    Down({300, 300});
    EXPECT_EQ(clicks["a"], 0) << "a press alone is not a click";
    EXPECT_EQ(ui.pressedButton(), ui.ButtonAt(Screen({300, 300})));
    Up({350, 320});  // moved a little, still inside
    EXPECT_EQ(clicks["a"], 1);

    Down({300, 300});
    Up({700, 300});  // released over the other button
    Down({700, 300});
    Up({300, 300});  // and the other way round
    Down({300, 300});
    Up({300, 900});  // released over nothing
    EXPECT_EQ(clicks["a"], 1);
    EXPECT_EQ(clicks["b"], 0);

    // Both edges queued for one frame still make one click.
    input.QueueButton(eng::PointerButton::Primary, true, Screen({700, 300}));
    input.QueueButton(eng::PointerButton::Primary, false, Screen({700, 300}));
    Frame();
    EXPECT_EQ(clicks["b"], 1);
}

TEST_F(ButtonTest, HiddenButtonsAreNotHit) {
    Button& direct = MakeButton("direct", nullptr, {300, 300});
    auto& panel = rt.CreateObject("panel", canvas);
    MakeButton("inPanel", &panel, {700, 300});
    direct.gameObject().SetActive(false);
    panel.SetActive(false);
    Frame();

    EXPECT_EQ(ui.ButtonAt(Screen({300, 300})), nullptr);
    EXPECT_EQ(ui.ButtonAt(Screen({700, 300})), nullptr);
    Tap({300, 300});
    Tap({700, 300});
    EXPECT_EQ(clicks["direct"] + clicks["inPanel"], 0);

    // A hidden button still has a centre to aim a scripted click at; the click hits nothing.
    std::string error;
    auto centre = ui.ButtonCentre(rt, "inPanel", error);
    ASSERT_TRUE(centre) << error;
    EXPECT_NEAR(centre->x, Screen({700, 300}).x, 1e-3f);
    EXPECT_NEAR(centre->y, Screen({700, 300}).y, 1e-3f);

    // Hidden while held: the release clicks nothing.
    panel.SetActive(true);
    Frame();
    Down({700, 300});
    panel.SetActive(false);
    Up({700, 300});
    panel.SetActive(true);
    Frame();
    EXPECT_EQ(clicks["inPanel"], 0);
    Tap({700, 300});
    EXPECT_EQ(clicks["inPanel"], 1);
}

TEST_F(ButtonTest, CoveredButtonsAreNotHit) {
    MakeButton("under", nullptr, {300, 300});
    GameObject& cover = Cover(nullptr, {300, 300}, true);  // a later sibling draws on top
    MakeButton("besideOnTop", nullptr, {800, 300});
    // A higher canvas made earlier or later covers a lower one.
    auto& top = rt.CreateObject("topCanvas");
    top.AddComponent<eng::Canvas>().sortingOrder = 5;
    Cover(&top, {800, 300}, true);
    canvas->GetComponent<eng::Canvas>()->sortingOrder = 1;
    Frame();

    Tap({300, 300});
    Tap({800, 300});
    EXPECT_EQ(clicks["under"] + clicks["besideOnTop"], 0);

    // An image that does not take the pointer, and a text (which by default does not), let the
    // press through.
    cover.GetComponent<eng::Image>()->raycastTarget = false;
    cover.AddComponent<eng::Text>().text = "label";
    Tap({300, 300});
    EXPECT_EQ(clicks["under"], 1);
    // Canvas order decides, not creation order.
    top.GetComponent<eng::Canvas>()->sortingOrder = 0;
    Tap({800, 300});
    EXPECT_EQ(clicks["besideOnTop"], 1);
}

// A panel on its way in: its group lets presses through to what lies under it until it takes
// them, and the press claims the pointer for the UI only where something takes it.
TEST_F(ButtonTest, AGroupThatBlocksNoRaycastsLetsPressesThroughItsWholeSubtree) {
    MakeButton("under", nullptr, {300, 300});
    auto& panel = rt.CreateObject("panel", canvas);
    auto& group = panel.AddComponent<eng::CanvasGroup>();
    auto& inner = rt.CreateObject("inner", &panel);
    MakeButton("over", &inner, {300, 300});
    Cover(&inner, {700, 900}, true);
    for (bool blocks : {false, true}) {
        SCOPED_TRACE(blocks);
        group.blocksRaycasts = blocks;
        clicks.clear();
        Frame();
        Tap({300, 300});
        EXPECT_EQ(clicks["under"], blocks ? 0 : 1);
        EXPECT_EQ(clicks["over"], blocks ? 1 : 0);
        Down({700, 900});
        EXPECT_EQ(input.primaryPressClaimed(), blocks) << "a picture that shows covers the world under it";
        Up({700, 900});
    }
}

TEST_F(ButtonTest, NonInteractableButtonsTakeThePressButDoNotClick) {
    MakeButton("under", nullptr, {300, 300});
    Button& locked = MakeButton("locked", nullptr, {300, 300});
    locked.interactable = false;
    Frame();
    Tap({300, 300});
    EXPECT_EQ(clicks["locked"], 0);
    EXPECT_EQ(clicks["under"], 0) << "the locked button covers the one under it";

    // Locked during the hold: no click either.
    locked.interactable = true;
    Down({300, 300});
    locked.interactable = false;
    Up({300, 300});
    EXPECT_EQ(clicks["locked"], 0);
    locked.interactable = true;
    Tap({300, 300});
    EXPECT_EQ(clicks["locked"], 1);
}

TEST_F(ButtonTest, TheEdgesOfAPressOnAButtonAreTheUIs) {
    MakeButton("a", nullptr, {300, 300}).interactable = false;  // a locked button takes them too
    Cover(nullptr, {700, 900}, true);                             // a picture is no button
    Frame();
    const struct {
        const char* what;
        bool down;
        Vec2 at;
        bool taken;
    } steps[] = {
        {"press on the button", true, {300, 300}, true},
        {"release that ends it, off the button", false, {700, 900}, true},
        {"press on the picture", true, {700, 900}, false},
        {"release over the button", false, {300, 300}, false},
        {"press on nothing", true, {300, 1500}, false},
    };
    for (const auto& s : steps) {
        s.down ? Down(s.at) : Up(s.at);
        EXPECT_EQ(Button::PointerTakenThisFrame(), s.taken) << s.what;
        Frame();
        EXPECT_FALSE(Button::PointerTakenThisFrame()) << "the frame after: " << s.what;
    }
}

TEST_F(ButtonTest, ListenersRunBeforeTheUpdateOfTheSameFrame) {
    MakeButton("a", nullptr, {300, 300});
    auto& watcher = rt.CreateObject("watcher").AddComponent<ClickWatcher>();
    int count = 0;
    rt.Find("a")->GetComponent<Button>()->AddListener([&] { ++count; });
    watcher.clicks = &count;
    Frame();
    Tap({300, 300});
    ASSERT_EQ(watcher.seen.size(), 3u);
    EXPECT_EQ(watcher.seen[1], 0);  // the press frame
    EXPECT_EQ(watcher.seen[2], 1);  // the release frame's Update already sees the click
}

TEST_F(ButtonTest, ClonesDoNotCopyListeners) {
    Button& b = MakeButton("a", nullptr, {300, 300});
    GameObject& copy = rt.Clone(b.gameObject());
    ASSERT_NE(copy.GetComponent<Button>(), nullptr);
    EXPECT_EQ(copy.GetComponent<Button>()->listenerCount(), 0);
    EXPECT_EQ(copy.GetComponent<Button>()->targetGraphic.get(), copy.GetComponent<eng::Image>());
}

TEST_F(ButtonTest, ButtonCentreNamesOneButton) {
    auto& level = rt.CreateObject("LevelButton1", canvas);
    auto& lr = level.AddComponent<eng::RectTransform>();
    lr.anchorMin = lr.anchorMax = {0, 0};
    lr.pivot = {0, 0};
    lr.sizeDelta = {300, 300};
    auto& art = rt.CreateObject("art", &level);  // first child has no button
    art.AddComponent<eng::RectTransform>();
    MakeButton("Button", &level, {150, 150});
    MakeButton("twin", nullptr, {0, 0});
    MakeButton("twin", nullptr, {500, 500});
    rt.CreateObject("plain", canvas);

    std::string error;
    auto c = ui.ButtonCentre(rt, "LevelButton1", error);
    ASSERT_TRUE(c) << error;
    EXPECT_NEAR(c->x, Screen({150, 150}).x, 1e-3f);
    EXPECT_NEAR(c->y, Screen({150, 150}).y, 1e-3f);
    Frame();
    Down({150, 150});
    Up({150, 150});
    EXPECT_EQ(clicks["Button"], 1);

    for (const char* bad : {"nobody", "twin", "plain"}) {
        error.clear();
        EXPECT_FALSE(ui.ButtonCentre(rt, bad, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

}  // namespace
