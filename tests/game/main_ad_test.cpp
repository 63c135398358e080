// The main menu's promotion panel on a stand-in menu screen: created at entry and
// added at z-order 30, as the main menu does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameConfig.h"
#include "app/Settings.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/node_tree.h"
#include "game/support/promo_server.h"
#include "promo/loadAd.h"
#include "promo/mainAd.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

// Takes every touch the gate lets through. It does not look at "isAdShowing" itself (the
// real menu does): whatever the promotion or the policy box covers must be taken by the
// panel, before the menu is asked.
class MenuScreen : public loadAd {
public:
    static MenuScreen* create() { return createScreen<MenuScreen>(); }

    bool init() {
        auto* listener = make<TouchListener>();
        // The gate is asked first, so a touch that arrives while it is closed is refused and not
        // counted. accepted is thus the number of touches that got past the panel with the gate
        // open.
        listener->onBegan = [this](const Touch&) {
            if (!isSceneTouchEnable()) return false;
            ++accepted;
            return true;
        };
        EventDispatcher::instance().addListener(listener, this);
        return true;
    }

    void onEnter() override {
        loadAd::onEnter();
        // The panel is made on entry, not in init, so panel stays null until the scene runs; the
        // fixture's enter() reads it after runFirst for that reason.
        panel = mainAd::createmainAd(nullptr, this);
        addChild(panel, 30);
    }

    mainAd* panel = nullptr;
    int accepted = 0;
};

// A bounding box is given in the parent's space, so the parent does the conversion; a node without
// a parent cannot be passed.
Vec2 worldCentre(Node* node) { return node->parent()->toWorldSpace(node->boundingBox().center()); }

}  // namespace

class PromotionPanel : public loom::testing::PromoGameTest {
protected:
    mainAd* enter() {
        screen_ = MenuScreen::create();
        Scene* scene = make<Scene>();
        scene->addChild(screen_);
        runFirst(scene);
        return screen_->panel;
    }

    Node* node(const char* path) { return screen_->panel->panelNode()->findPath(path); }
    static bool gateOpen() { return settings::touchState.get(); }

    // Searches the whole trace, so it tells that an animation was started at some point, not when.
    // The closing quote in the pattern keeps a longer name with the same beginning from matching.
    bool animated(const std::string& name) const {
        for (const std::string& line : trace.of("anim")) {
            if (line.find("\"name\":\"" + name + "\"") != std::string::npos) return true;
        }
        return false;
    }

    MenuScreen* screen_ = nullptr;
};

TEST_F(PromotionPanel, HoldsTheGateClosedForFourSecondsAndIgnoresItsButtonsMeanwhile) {
    mainAd* panel = enter();
    advanceTo(2.0);
    // At 2.0 s the gate is still closed, so this tap must reach neither the button nor the menu;
    // the count of exactly 1 at the end covers it too.
    tap(worldCentre(node("privacyBtn")));
    EXPECT_FALSE(panel->policyShowing());
    advanceTo(3.9);
    EXPECT_FALSE(gateOpen());
    advanceTo(4.05);
    EXPECT_TRUE(gateOpen());
    tap({320, 700});
    EXPECT_EQ(screen_->accepted, 1);
}

TEST_F(PromotionPanel, StartsWithoutItsPromotionsAndWithTheLinkMovedRight) {
    enter();
    for (const char* path : {"ad", "newImg"}) {
        EXPECT_FALSE(node(path)->isVisible()) << path;
        EXPECT_EQ(node(path)->opacity(), 0) << path;
    }
    // A second copy of the layout gives the link's original place, so the check is on the shift of
    // 6 and still holds if the layout is rearranged.
    Ref<Node> file = NodeTree::load("mainAdPort.csb");
    EXPECT_FLOAT_EQ(node("modal/link")->position().x, file->findPath("modal/link")->position().x + 6.0f);
    EXPECT_FALSE(settings::isAdShowing.get());
}

TEST_F(PromotionPanel, ThePrivacyButtonOpensThePolicyBoxAndOkClosesIt) {
    GameConfig::instance().privacyUrl = "https://lumenkite.test/privacy";
    mainAd* panel = enter();
    advance(4.1);
    tap(worldCentre(node("privacyBtn")));
    EXPECT_TRUE(panel->policyShowing());
    EXPECT_TRUE(animated("policyInComing"));
    EXPECT_TRUE(settings::isAdShowing.get());
    EXPECT_FALSE(gateOpen());
    EXPECT_FALSE(node("privacyBtn")->isVisible());
    EXPECT_TRUE(node("modal/link")->isVisible());

    // The box comes in with an animation, so the link's centre is taken half a second after the
    // tap.
    advance(0.5);
    tap(worldCentre(node("modal/link")));
    EXPECT_EQ(openedLinks(), std::vector<std::string>{"https://lumenkite.test/privacy"});
    tap(worldCentre(node("modal/btnOk")));
    EXPECT_FALSE(panel->policyShowing());
    EXPECT_TRUE(animated("policyOutGoing"));
    EXPECT_FALSE(settings::isAdShowing.get());
    EXPECT_TRUE(node("privacyBtn")->isVisible());
    // The gate is given 0.6 s to reopen, while the flags above change with the tap itself. The
    // zero below shows that all three taps stopped at the panel.
    advance(0.6);
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(screen_->accepted, 0);
}

TEST_F(PromotionPanel, WithoutAPrivacyAddressTheLinkOpensNothing) {
    // No address is set here, so the test also relies on the one set in the test above not lasting
    // into this one.
    enter();
    advance(4.1);
    tap(worldCentre(node("privacyBtn")));
    advance(0.5);
    tap(worldCentre(node("modal/link")));
    EXPECT_TRUE(openedLinks().empty());
}

TEST_F(PromotionPanel, TheBackKeyClosesThePolicyBoxBeforeItOpensTheExitDialog) {
    mainAd* panel = enter();
    advance(4.1);
    tap(worldCentre(node("privacyBtn")));
    back();
    EXPECT_FALSE(panel->policyShowing());
    EXPECT_FALSE(panel->isOpen());
    back();
    EXPECT_TRUE(panel->isOpen());
}

TEST_F(PromotionPanel, ItsExitDialogKeepsTheBannerHiddenWhenItCloses) {
    mainAd* panel = enter();
    ASSERT_EQ(panel->layoutFile(), "exitMenu.csb");
    advance(4.1);
    back();
    EXPECT_TRUE(panel->isOpen());
    EXPECT_TRUE(animated("exitIn"));
    // Cleared so that the list holds what closing sends: hideAd alone, with no request to show the
    // banner.
    clearSent();
    back();
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(sentNames(), std::vector<std::string>{"hideAd"});
    advance(0.6);
    EXPECT_TRUE(gateOpen());
}

TEST_F(PromotionPanel, ADownloadedPromotionShowsAndLeadsToThePromotedApp) {
    downloadEverything();
    mainAd* panel = enter();
    // Noted before the pump, which may take time of its own, so that the 4 s hold is still
    // measured from entry.
    double entered = now();
    ASSERT_TRUE(pumpUntil([panel] { return panel->promotionShowing() && !panel->layoutFile().empty(); }));
    EXPECT_TRUE(settings::isAdShowing.get());
    EXPECT_TRUE(node("ad")->isVisible());
    EXPECT_TRUE(node("newImg")->isVisible());
    EXPECT_EQ(panel->layoutFile(), "exitMenuPort.csb");

    advanceTo(entered + 4.1);
    // The promotion covers the menu.
    tap({40, 900});
    EXPECT_EQ(screen_->accepted, 0);
    tap(worldCentre(node("ad")));
    EXPECT_EQ(openedLinks(), std::vector<std::string>{"market://details?id=com.lumenkite.PetSalon"});
    EXPECT_FALSE(panel->promotionShowing());
    EXPECT_FALSE(settings::isAdShowing.get());
    EXPECT_TRUE(animated("adOutGoing"));
    // The state and the flag change at the tap, but the node is given time to play its way out
    // before it must be hidden.
    advance(0.5);
    EXPECT_FALSE(node("ad")->isVisible());
}

TEST_F(PromotionPanel, TheCrossClosesThePromotionWithoutOpeningAnything) {
    downloadEverything();
    mainAd* panel = enter();
    double entered = now();
    ASSERT_TRUE(pumpUntil([panel] { return panel->promotionShowing(); }));
    advanceTo(entered + 4.1);
    tap(worldCentre(node("ad/cross")));
    EXPECT_FALSE(panel->promotionShowing());
    EXPECT_TRUE(openedLinks().empty());
}
