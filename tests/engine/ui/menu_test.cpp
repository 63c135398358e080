/*
 * Sends touches at fixed points to a menu lying on a layer and checks which of the two answers.
 * The item's callback and the layer's recording listener append to the same list, so one joined
 * string tells who answered and in what order. The fixture rebuilds the tree for each test; the
 * tests then vary the gesture, the state of item, menu and layer, their transforms and images, or
 * take listeners away. A touch that the item takes must leave no trace from the layer, and one
 * that it does not take must reach the layer.
 */
#include <functional>
#include <sstream>

#include "engine/core/scene.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "support/input_fixture.h"

using namespace loom;
using loom::testing::InputTest;
using loom::testing::registerTexture;

namespace {

// The space goes before each word but the first, so {"a", "b"} gives "a b" and an empty list gives
// "".
std::string joined(const std::vector<std::string>& words) {
    std::ostringstream out;
    for (size_t i = 0; i < words.size(); ++i) out << (i ? " " : "") << words[i];
    return out.str();
}

// The item is 100 x 60 about (150, 860): x 100..200, y 830..890.
constexpr Vec2 kOnItem{150, 860};
// Five points inside the right and top edges. An 80 x 40 box about the same centre ends at x 190
// and y 880, so this point tells the two image sizes apart.
constexpr Vec2 kOnItemEdge{195, 885};
constexpr Vec2 kOffItem{320, 480};

}  // namespace

// A screen like a level's: a layer with its own swallowing touch listener, and the sound
// button's menu on it at z 2. The menu is made before the layer registers its listener:
// the order comes from the tree, not from registration.
class MenuTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        registerTexture("soundOn.png", 100, 60);
        registerTexture("soundOn_pressed.png", 100, 60);
        layer = make<Layer>();
        stage()->addChild(layer);
        item = ImageItem::create("soundOn.png", "soundOn_pressed.png", [this](Object* sender) {
            heard.push_back("item:fired");
            sender_ = sender;
        });
        item->setPosition(kOnItem);
        menu = Menu::create({item});
        layer->addChild(menu, 2);
        dispatcher().addListener(recorder("layer", true), layer);
    }

    Layer* layer = nullptr;
    Menu* menu = nullptr;
    ImageItem* item = nullptr;
    // Stays null until the callback runs, so the identity check also fails if the item never
    // fired.
    Object* sender_ = nullptr;
};

// The last field is the whole expected record, not a part of it: an empty string demands that
// neither item nor layer reported anything.
struct Gesture {
    const char* title;
    Vec2 from;
    std::vector<Vec2> moves;
    Vec2 to;
    const char* heard;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Gesture's namespace;
// without it a failing case is printed as raw bytes.
void PrintTo(const Gesture& g, std::ostream* os) { *os << g.title; }

class MenuGesture : public MenuTest, public ::testing::WithParamInterface<Gesture> {};

TEST_P(MenuGesture, TheItemFiresOnlyForATouchThatStartsAndEndsOnIt) {
    const Gesture& g = GetParam();
    down(g.from);
    for (Vec2 p : g.moves) move(p);
    up(g.to);
    EXPECT_EQ(joined(heard), g.heard);
    // Checked for every row: however the touch ended, the item must not stay in its pressed state.
    EXPECT_FALSE(item->isSelected());
}

// The titles become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Menu, MenuGesture,
    ::testing::Values(Gesture{"DownAndUpOnTheItemFireItAndTheLayerHearsNothing", kOnItem, {}, kOnItemEdge, "item:fired"},
                      Gesture{"EndingOffTheItemFiresNothingAndTheTouchStaysTheMenus", kOnItem, {}, kOffItem, ""},
                      Gesture{"LeavingTheItemAndComingBackStillFires", kOnItem, {kOffItem, kOnItem}, kOnItem,
                              "item:fired"},
                      Gesture{"ATouchStartingOffTheItemGoesToTheLayer", kOffItem, {kOnItem}, kOnItem,
                              "layer:began layer:moved layer:ended"}),
    [](const ::testing::TestParamInfo<Gesture>& p) { return std::string(p.param.title); });

TEST_F(MenuTest, TheTapHandlerIsGivenTheItem) {
    tap(kOnItem);
    EXPECT_EQ(sender_, item);
}

TEST_F(MenuTest, ItemsOrMenusThatCannotBeSeenOrUsedPassTheTouchOn) {
    struct Case {
        const char* title;
        std::function<void(Layer*, Menu*, ImageItem*)> apply;
    };
    std::vector<Case> cases = {
        {"disabled item", [](Layer*, Menu*, ImageItem* i) { i->setEnabled(false); }},
        {"hidden item", [](Layer*, Menu*, ImageItem* i) { i->setVisible(false); }},
        {"disabled menu", [](Layer*, Menu* m, ImageItem*) { m->setEnabled(false); }},
        {"hidden menu", [](Layer*, Menu* m, ImageItem*) { m->setVisible(false); }},
        {"hidden layer under the menu", [](Layer* l, Menu*, ImageItem*) { l->setVisible(false); }},
        {"item at scale 0", [](Layer*, Menu*, ImageItem* i) { i->setScale(0.0f); }},
        {"item whose image is missing", [](Layer*, Menu*, ImageItem* i) { i->setNormalImage("missing.png"); }},
    };
    // All cases share one tree, so each one resets every property the table can change before the
    // next begins; a forgotten reset would make later rows pass for the wrong reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        heard.clear();
        c.apply(layer, menu, item);
        tap(kOnItem);
        // This holds for the hidden layer too: its own listener still hears the touch although the
        // layer is invisible.
        EXPECT_EQ(joined(heard), "layer:began layer:ended");
        // Back to usable: the same tap fires again.
        item->setEnabled(true);
        item->setVisible(true);
        item->setScale(1.0f);
        item->setNormalImage("soundOn.png");
        menu->setEnabled(true);
        menu->setVisible(true);
        layer->setVisible(true);
        heard.clear();
        tap(kOnItem);
        EXPECT_EQ(joined(heard), "item:fired");
    }
}

TEST_F(MenuTest, ThePressedImageShowsWhileTheFingerIsOnTheItem) {
    auto shows = [this] { return item->selectedSprite()->isVisible() ? "pressed" : "normal"; };
    EXPECT_STREQ(shows(), "normal");
    down(kOnItem);
    EXPECT_STREQ(shows(), "pressed");
    move(kOffItem);
    EXPECT_STREQ(shows(), "normal");
    move(kOnItem);
    EXPECT_STREQ(shows(), "pressed");
    up(kOnItem);
    EXPECT_STREQ(shows(), "normal");
    // The lambda looks at the selected sprite alone; this line also rules out both sprites, or
    // neither, being shown.
    EXPECT_FALSE(item->normalSprite()->isVisible() == item->selectedSprite()->isVisible());
}

TEST_F(MenuTest, DisablingTheMenuDuringAPressLetsTheItemGoWithoutFiring) {
    down(kOnItem);
    menu->setEnabled(false);
    // The selection must go at once, before the finger lifts. The later up then reaches neither
    // the item nor the layer.
    EXPECT_FALSE(item->isSelected());
    up(kOnItem);
    EXPECT_TRUE(heard.empty());
}

TEST_F(MenuTest, TheTopMostOfOverlappingItemsTakesTheTap) {
    registerTexture("home.png", 100, 60);
    auto* over = ImageItem::create("home.png", "", [this](Object*) { heard.push_back("over:fired"); });
    // This box spans x 120..220 and the first one 100..200, so the tap at x 150 lies in both; the
    // item added last wins.
    over->setPosition(kOnItem + Vec2{20, 0});
    menu->addItem(over);
    tap(kOnItem);
    EXPECT_EQ(joined(heard), "over:fired");
}

TEST_F(MenuTest, TheHitFollowsTheMenusTransforms) {
    // A shrunk layer pulls the item towards its centre (320, 480).
    layer->setScale(0.5f);
    // Works out to (235, 670). The item's box shrinks to 50 x 30 about it, so the old point (150,
    // 860) now misses.
    Vec2 shrunk{320 + (150 - 320) * 0.5f, 480 + (860 - 480) * 0.5f};
    tap(kOnItem);
    EXPECT_EQ(joined(heard), "layer:began layer:ended");
    heard.clear();
    tap(shrunk);
    EXPECT_EQ(joined(heard), "item:fired");
}

TEST_F(MenuTest, AHandlerThatRemovesEveryListenerAndTheMenuIsSafeAndFinal) {
    // Runs while the menu is still handling the touch, so whatever follows the callback has to
    // cope with a disabled item, no listeners and a detached menu.
    item->setHandler([this](Object* sender) {
        heard.push_back("home:fired");
        static_cast<MenuItem*>(sender)->setEnabled(false);
        dispatcher().removeAllListeners();
        menu->removeFromParent();
    });
    tap(kOnItem);
    frames(1);  // the pool lets go of the menu
    tap(kOnItem);
    EXPECT_EQ(joined(heard), "home:fired");
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(MenuTest, RemovingEveryListenerLeavesTheMenuInert) {
    dispatcher().removeAllListeners();
    tap(kOnItem);
    EXPECT_TRUE(heard.empty());
}

TEST_F(MenuTest, SwappingTheImagesChangesWhatIsShownAndTheItemsSize) {
    registerTexture("soundOff.png", 80, 40);
    item->setNormalImage("soundOff.png");
    item->setSelectedImage("soundOff.png");
    EXPECT_EQ(item->contentSize(), Size(80, 40));
    EXPECT_EQ(item->normalSprite()->texture()->source(), "soundOff.png");
    EXPECT_EQ(item->selectedSprite()->texture()->source(), "soundOff.png");
    // 80 x 40 about (150, 860): (195, 885) is outside it now.
    tap(kOnItemEdge);
    EXPECT_EQ(joined(heard), "layer:began layer:ended");
}
