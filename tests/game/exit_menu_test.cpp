// The exit dialog on a small screen of its own, built the way every screen builds it:
// created at entry, global z-order 10, added at z-order 30.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/core/random.h"
#include "engine/input/event_dispatcher.h"
#include "engine/net/http_client.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/menu.h"
#include "game/support/promo_server.h"
#include "engine/net/transfer_loop.h"
#include "promo/exitMenu.h"
#include "promo/loadAd.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

// A screen that takes every touch the scene-touch gate lets through.
class DialogScreen : public loadAd {
public:
    static DialogScreen* create() { return createScreen<DialogScreen>(); }

    // The listener claims a touch only while the gate is open, and counts it. The count tells a
    // test whether a touch got past the dialog to the screen beneath, which a shut gate or a
    // dialog that took the touch both prevent.
    bool init() {
        auto* listener = make<TouchListener>();
        listener->onBegan = [this](const Touch&) {
            if (!isSceneTouchEnable()) return false;
            ++accepted;
            return true;
        };
        EventDispatcher::instance().addListener(listener, this);
        return true;
    }

    // The dialog is given the menu here, so the menu member has to be set before the screen
    // enters. A null menu is allowed, and most tests leave it so.
    void onEnter() override {
        loadAd::onEnter();
        dialog = exitMenu::createExitMenu(menu, this);
        dialog->setGlobalZOrder(10);
        addChild(dialog, 30);
    }

    // Null until onEnter has run. The screen's tree holds the dialog, so this pointer must not be
    // used once the Director has been reset.
    exitMenu* dialog = nullptr;
    Menu* menu = nullptr;
    int accepted = 0;
};

// A bounding box is given in the parent's space, so the parent does the conversion. The node must
// therefore have a parent.
Vec2 worldCentre(Node* node) { return node->parent()->toWorldSpace(node->boundingBox().center()); }

// The order matters: the app of a tile stands at tile + 2 * row, so the first two belong to row 0
// and the last two to row 1.
const std::vector<std::string> kPromotedIds{"com.lumenkite.PetSalon", "com.lumenkite.CakeShop",
                                            "com.lumenkite.NailStudio", "com.lumenkite.IceCream"};

}  // namespace

class ExitDialog : public loom::testing::PromoGameTest {
protected:
    // The menu goes in before runFirst because the screen's onEnter runs inside that call. For the
    // same reason the returned screen already has its dialog, though a promotion layout may still
    // be waiting for its reply.
    DialogScreen* enter(Menu* menu = nullptr) {
        DialogScreen* screen = DialogScreen::create();
        screen->menu = menu;
        if (menu) screen->addChild(menu, 1);
        Scene* scene = make<Scene>();
        scene->addChild(screen);
        runFirst(scene);
        return screen;
    }

    // Enters and waits for the layout (the promotion layout waits for the server).
    exitMenu* enterWithLayout() {
        screen_ = enter();
        exitMenu* dialog = screen_->dialog;
        // The layout's file name stays empty until a layout has been built, which makes it the
        // sign to wait for. On a time-out this records a failure but still returns the dialog, so
        // callers go on.
        EXPECT_TRUE(pumpUntil([dialog] { return !dialog->layoutFile().empty(); }));
        return dialog;
    }

    // The back key, then the dialog's board has popped in.
    void openFully() {
        back();
        advance(0.5);
    }

    static bool gateOpen() { return settings::touchState.get(); }

    // Each traced line adds 0 or 1. The name is matched with its quotes, so "exitIn" does not
    // count a longer name.
    size_t animations(const std::string& name) const {
        size_t n = 0;
        for (const std::string& line : trace.of("anim")) n += line.find("\"name\":\"" + name + "\"") != std::string::npos;
        return n;
    }

    // Set only by enterWithLayout; it stays null in tests that call enter directly.
    DialogScreen* screen_ = nullptr;
};

// --- the default layout ---------------------------------------------------------

TEST_F(ExitDialog, TheBackKeyOpensTheDialogAndASecondBackKeyClosesIt) {
    exitMenu* dialog = enter()->dialog;
    // With no exit image downloaded there is no reply to wait for, and the default layout is there
    // right after entry.
    ASSERT_EQ(dialog->layoutFile(), "exitMenu.csb");
    // Goes past the three seconds for which the gate is shut at entry. The sent messages are then
    // cleared so that the lists below hold just what each back key causes.
    advance(3.2);
    clearSent();

    back();
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_FALSE(gateOpen());
    EXPECT_EQ(sentNames(), std::vector<std::string>{"hideAd"});
    EXPECT_EQ(animations("exitIn"), 1u);

    advance(1.0);
    clearSent();
    back();
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(sentNames(), std::vector<std::string>{"showAd"});
    EXPECT_EQ(animations("exitOut"), 1u);
    // The gate opens half a second after the close.
    advance(0.4);
    // At 0.4 s after the close the gate must still be shut; the next step takes it to 0.6 s, past
    // the half second.
    EXPECT_FALSE(gateOpen());
    advance(0.2);
    EXPECT_TRUE(gateOpen());
}

TEST_F(ExitDialog, TheScreenIgnoresTouchesForItsFirstThreeSeconds) {
    DialogScreen* screen = enter();
    EXPECT_FALSE(gateOpen());
    // The two times, 2.9 s and 3.05 s, stand on either side of the start timer, and the same point
    // is tapped at both so that only the gate can make the difference.
    advanceTo(2.9);
    tap({320, 200});
    EXPECT_EQ(screen->accepted, 0);
    advanceTo(3.05);
    tap({320, 200});
    EXPECT_EQ(screen->accepted, 1);
}

TEST_F(ExitDialog, TheStartTimerLeavesTheGateClosedUnderAnOpenDialog) {
    exitMenu* dialog = enter()->dialog;
    // The dialog opens at 0.5 s, long before the start timer ends at 3 s. By 4 s that timer has
    // run out, and it must not have opened the gate under the dialog.
    advance(0.5);
    back();
    ASSERT_TRUE(dialog->isOpen());
    advanceTo(4.0);
    EXPECT_FALSE(gateOpen());
    back();
    advance(0.6);
    EXPECT_TRUE(gateOpen());
}

TEST_F(ExitDialog, AClosedDialogTakesNoTouchWhereItsYesLiesAndAnOpenOneEndsTheRun) {
    DialogScreen* screen = enter();
    advance(3.2);
    openFully();
    // The button's place is read while the dialog is fully open, since the same point is tapped
    // again once the dialog is closed.
    Vec2 yes = worldCentre(screen->dialog->dialogNode()->findPath("text/yes"));
    back();
    advance(1.0);

    tap(yes);
    EXPECT_FALSE(Director::instance().hasEnded());
    // The closed dialog let the touch through to the screen. The count is still 1 after the second
    // tap below, because the open dialog keeps that touch to itself.
    EXPECT_EQ(screen->accepted, 1);

    openFully();
    tap(yes);
    EXPECT_TRUE(Director::instance().hasEnded());
    EXPECT_EQ(Director::instance().exitStatus(), 0);
    EXPECT_EQ(screen->accepted, 1);
}

TEST_F(ExitDialog, NoClosesTheDialogAndTheTouchGoesNoFurther) {
    DialogScreen* screen = enter();
    advance(3.2);
    openFully();
    tap(worldCentre(screen->dialog->dialogNode()->findPath("text/no")));
    EXPECT_FALSE(screen->dialog->isOpen());
    EXPECT_EQ(animations("exitOut"), 1u);
    EXPECT_EQ(screen->accepted, 0);
    EXPECT_TRUE(openedLinks().empty());
}

TEST_F(ExitDialog, TheDefaultLayoutLiftsTheTitleAndShowsNoTiles) {
    exitMenu* dialog = enter()->dialog;
    // A second copy of the layout is loaded straight from its file, so the lift of 80 is measured
    // against the stored position and not against a number written here.
    Ref<Node> file = NodeTree::load("exitMenu.csb");
    EXPECT_FLOAT_EQ(dialog->dialogNode()->findPath("text/Sprite_1")->position().y,
                    file->findPath("text/Sprite_1")->position().y + 80.0f);
    EXPECT_EQ(dialog->tile(0), nullptr);
    EXPECT_EQ(dialog->dialogNode()->globalZOrder(), 20.0f);
    // The timeline rests on its first frame until the dialog is opened, so nothing moves at entry.
    EXPECT_EQ(dialog->dialogTimeline()->currentFrame(), 0);
    EXPECT_FALSE(dialog->dialogTimeline()->isPlaying());
}

TEST_F(ExitDialog, OnTheMainMenuOrWhileLoadingTheSceneKeepsItsFullHeight) {
    // A known banner would shrink the scene to 0.9 of its height.
    settings::scaleY.set(true);
    settings::adData.set(96);
    struct Case {
        bool onMain, loading;
        float scaleAfterClose;
    };
    // Either flag alone is enough to keep the full height; only the case with both off shrinks to
    // 0.9.
    for (Case c : {Case{false, false, 0.9f}, Case{true, false, 1.0f}, Case{false, true, 1.0f}}) {
        settings::isOnMain.set(c.onMain);
        settings::isOnLoading.set(c.loading);
        DialogScreen* screen = enter();
        EXPECT_FLOAT_EQ(screen->scaleY(), c.scaleAfterClose) << c.onMain << c.loading;
        advance(3.2);
        back();
        // Opening brings the scene to full height in all three cases, and the close puts back the
        // height it had. The message sent at the close follows that height: showAd at 0.9, hideAd
        // at 1.0.
        EXPECT_FLOAT_EQ(screen->scaleY(), 1.0f);
        clearSent();
        back();
        EXPECT_FLOAT_EQ(screen->scaleY(), c.scaleAfterClose) << c.onMain << c.loading;
        EXPECT_EQ(sentNames().back(), c.scaleAfterClose < 1.0f ? "showAd" : "hideAd");
        // Clears the running scene so that the next case enters on an empty Director.
        Director::instance().reset();
    }
}

TEST_F(ExitDialog, TheMenuIsDisabledWhileTheDialogIsOpen) {
    Menu* menu = Menu::create();
    enter(menu);
    advance(3.2);
    back();
    EXPECT_FALSE(menu->isEnabled());
    back();
    EXPECT_TRUE(menu->isEnabled());
}

// --- the promotion layout --------------------------------------------------------

TEST_F(ExitDialog, WithADownloadedExitImageTheServersReplyBuildsThePromotionLayout) {
    downloadEverything();
    exitMenu* dialog = enterWithLayout();
    EXPECT_EQ(dialog->layoutFile(), "exitMenuPort.csb");
    // The exit configuration must be the latest request, as it is what the dialog waits for before
    // it builds this layout.
    EXPECT_EQ(requestedUrls().back(), server()->base() + "/lumenkite_extra/universal/back_exit.xml");
    EXPECT_NE(dialog->tile(0), nullptr);
    EXPECT_NE(dialog->tile(1), nullptr);
    // One key listener means that one layout was built. A second one would answer the same back
    // key twice and close the dialog as it opened.
    EXPECT_EQ(EventDispatcher::instance().listenerCount(ListenerKind::Key), 1u);
}

TEST_F(ExitDialog, RateUsClosesTheDialogAndOpensOurStorePage) {
    downloadEverything();
    exitMenu* dialog = enterWithLayout();
    advance(3.2);
    openFully();
    tap(worldCentre(dialog->dialogNode()->findPath("text/rateus")));
    EXPECT_FALSE(dialog->isOpen());
    // The link carries the game's own id and none of the promoted ones.
    EXPECT_EQ(openedLinks(), std::vector<std::string>{"market://details?id=com.lumenkite.RunwayDreamsAtelier"});
}

TEST_F(ExitDialog, TheTileRowIsDrawnAnewAtEachOpening) {
    downloadEverything();
    exitMenu* dialog = enterWithLayout();
    // The fixed seed makes the drawn rows the same on each run, so the check for both rows at the
    // end cannot fail by chance.
    Random::seed(7);
    // Colours of the tiles in the server's image: red, green over blue, yellow.
    const uint8_t colours[2][2][3] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 0}}};
    std::set<int> rows;
    for (int opening = 0; opening < 12; ++opening) {
        back();
        int row = dialog->tileRow();
        rows.insert(row);
        for (int t = 0; t < 2; ++t) {
            Sprite* tile = dialog->tile(t);
            // The image is a grid of 200 by 200 tiles with the tile as column and the drawn row as
            // row. Tile 1 of row 0 starts at (200, 0), and its middle is at (300, 100).
            EXPECT_EQ(tile->textureRect(), Rect(200.0f * t, 200.0f * row, 200, 200));
            const Texture* image = tile->texture();
            size_t at = (static_cast<size_t>(tile->textureRect().midY()) * image->width() +
                         static_cast<size_t>(tile->textureRect().midX())) * 4;
            // A pixel takes four bytes, which is why the offset is multiplied by 4. Only the three
            // colour bytes are compared.
            for (int c = 0; c < 3; ++c) EXPECT_EQ(image->pixels()[at + c], colours[row][t][c]);
        }
        back();
    }
    EXPECT_EQ(rows, (std::set<int>{0, 1}));
}

TEST_F(ExitDialog, EachTileOpensThePromotedAppOfItsRow) {
    downloadEverything();
    exitMenu* dialog = enterWithLayout();
    advance(3.2);
    std::set<std::pair<int, int>> seen;
    // The tile alternates with each attempt but the row is drawn by chance, so the loop runs until
    // all four pairs have been seen, with 40 attempts as the limit.
    for (int attempt = 0; attempt < 40 && seen.size() < 4; ++attempt) {
        openFully();
        int tile = attempt % 2, row = dialog->tileRow();
        tap(worldCentre(dialog->tile(tile)));
        EXPECT_FALSE(dialog->isOpen());
        ASSERT_FALSE(openedLinks().empty());
        // For example, tile 1 in row 1 gives 1 + 2 * 1 = 3, the last id of the list. The row was
        // read before the tap, while the dialog was open.
        EXPECT_EQ(openedLinks().back(), "market://details?id=" + kPromotedIds[static_cast<size_t>(tile + 2 * row)]);
        seen.insert({tile, row});
        advance(1.0);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ExitDialog, ATileWhoseIdIsNoApplicationIdOpensNothing) {
    downloadEverything();
    useServer("badid");
    exitMenu* dialog = enterWithLayout();
    // A bad id does not stop the promotion layout from being built. It matters only when a tile is
    // tapped: the dialog closes as usual and no link is opened.
    ASSERT_EQ(dialog->layoutFile(), "exitMenuPort.csb");
    advance(3.2);
    for (int tile = 0; tile < 2; ++tile) {
        openFully();
        tap(worldCentre(dialog->tile(tile)));
        EXPECT_FALSE(dialog->isOpen());
        advance(1.0);
    }
    EXPECT_TRUE(openedLinks().empty());
}

TEST_F(ExitDialog, ARequestTheClientAbandonsStillGivesTheDefaultLayout) {
    downloadEverything();
    useServer("never");
    // Uses enter and not enterWithLayout, which would wait here for a reply that does not come.
    exitMenu* dialog = enter()->dialog;
    EXPECT_EQ(dialog->layoutFile(), "");
    HttpClient::instance().shutdown();
    advance(1.0);
    EXPECT_EQ(dialog->layoutFile(), "exitMenu.csb");
    EXPECT_EQ(EventDispatcher::instance().listenerCount(ListenerKind::Key), 1u);
}

TEST_F(ExitDialog, AReplyAfterTheScreenHasGoneFindsNothingToCall) {
    downloadEverything();
    enter();
    size_t out = HttpClient::instance().pendingCount();
    // The screen goes while its request is out.
    Director::instance().reset();
    // Other requests may still be out, so the test asks for exactly one fewer rather than for
    // none.
    EXPECT_EQ(HttpClient::instance().pendingCount(), out - 1);
    // The server answers at once: had the request been left out, its reply would be
    // stored and handed to the dialog that is gone.
    auto exitReplies = [this] {
        size_t n = 0;
        for (const std::string& line : trace.of("store")) n += line.find("\"rulesExitMetaResponce\"") != std::string::npos;
        return n;
    };
    size_t before = exitReplies();
    // The condition is never true, so the pump runs to its limit and gives a late reply the time
    // to arrive.
    pumpUntil([] { return false; }, 3);
    EXPECT_EQ(exitReplies(), before) << "the exit reply was taken after its screen had gone";
}

class BadExitReply : public ExitDialog, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(BadExitReply, GivesTheDefaultLayoutWithOneBackKey) {
    auto [variant, storesNull] = GetParam();
    downloadEverything();
    useServer(variant);
    exitMenu* dialog = enterWithLayout();
    EXPECT_EQ(dialog->layoutFile(), "exitMenu.csb");
    EXPECT_EQ(dialog->tile(0), nullptr);
    EXPECT_EQ(EventDispatcher::instance().listenerCount(ListenerKind::Key), 1u);
    // Only the garbage and oversized replies are expected to leave the text "NULL" in the setting.
    // For the other variants nothing is checked about what was stored.
    if (storesNull) {
        EXPECT_EQ(settings::rulesExitMetaResponce.get(), "NULL");
    }
    advance(3.2);
    back();
    EXPECT_TRUE(dialog->isOpen());
}

INSTANTIATE_TEST_SUITE_P(ExitDialog, BadExitReply,
                         ::testing::Values(std::pair{"404", false}, std::pair{"500", false},
                                           std::pair{"never", false}, std::pair{"garbage", true},
                                           std::pair{"truncated", false}, std::pair{"oversized", true}));

// --- the gate as the dialog found it --------------------------------------------------

struct GateCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    bool levelClosesGate;  // the level closed the gate for a step of its own before the back key
    bool reopenQuickly;    // opened again within 0.5 s of the close
    bool gateOpenAfter;
};

class DialogGate : public ExitDialog, public ::testing::WithParamInterface<GateCase> {};

TEST_P(DialogGate, ClosingGivesTheGateBackAsItWasFound) {
    const GateCase& c = GetParam();
    DialogScreen* screen = enter();
    exitMenu* dialog = screen->dialog;
    advanceTo(3.5);
    ASSERT_TRUE(gateOpen());
    // Shuts the gate before the dialog opens, so the close has to leave it shut although the
    // dialog itself would otherwise open it.
    if (c.levelClosesGate) screen->disableSceneTouch();  // a capture, say
    back();
    ASSERT_TRUE(dialog->isOpen());
    advance(0.5);
    back();
    ASSERT_FALSE(dialog->isOpen());
    if (c.reopenQuickly) {
        // The second opening comes 0.2 s after the close, while the gate is still waiting for its
        // half second. The dialog finds it shut, yet for an open gate the end result must still be
        // open, so the state found at the first opening has to be kept.
        advance(0.2);
        back();
        ASSERT_TRUE(dialog->isOpen());
        // This reaches 0.8 s after the first close, past the time at which its delayed opening was
        // due.
        advance(0.6);
        EXPECT_FALSE(gateOpen()) << "the first close's pending open still fired";
        back();
    }
    advance(0.6);
    EXPECT_EQ(gateOpen(), c.gateOpenAfter);
}

INSTANTIATE_TEST_SUITE_P(ExitDialog, DialogGate,
                         ::testing::Values(GateCase{"OpenGate", false, false, true},
                                           GateCase{"ClosedByTheLevel", true, false, false},
                                           GateCase{"OpenGateReopened", false, true, true},
                                           GateCase{"ClosedByTheLevelReopened", true, true, false}),
                         [](const ::testing::TestParamInfo<GateCase>& p) { return std::string(p.param.name); });

// A server that accepts and never answers: with the exit image on disk the screen still
// gets its one layout and one back key within 3 s of its entry.
TEST_F(ExitDialog, AStalledServerGivesTheDefaultLayoutWithinThreeSeconds) {
    downloadEverything();
    // With 30 s for the client, only the dialog's own limit can end the request within the three
    // seconds checked here.
    HttpClient::instance().setTotalTimeout(30.0);  // the engine's own, not the suite's short one
    useServer("never");
    double entry = now();
    exitMenu* dialog = enter()->dialog;
    EXPECT_EQ(dialog->layoutFile(), "");
    size_t out = HttpClient::instance().pendingCount();
    // The layout must still be missing at 2.9 s and be there at 3.1 s, which pins the limit
    // between the two.
    advanceTo(entry + 2.9);
    EXPECT_EQ(dialog->layoutFile(), "");
    advanceTo(entry + 3.1);
    EXPECT_EQ(dialog->layoutFile(), "exitMenu.csb");
    EXPECT_EQ(EventDispatcher::instance().listenerCount(ListenerKind::Key), 1u);
    EXPECT_EQ(HttpClient::instance().pendingCount(), out - 1) << "the request was not given up";
    back();
    EXPECT_TRUE(dialog->isOpen());
    // Nothing builds a second layout later.
    advance(0.5);
    EXPECT_EQ(EventDispatcher::instance().listenerCount(ListenerKind::Key), 1u);
}

TEST_F(ExitDialog, TheExitConfigurationRequestIsBoundedToThreeSeconds) {
    downloadEverything();
    useServer("never");
    std::vector<TransferRequest> asked;
    // The observer keeps a reference to the local list, so it is removed again before the test
    // ends. It picks out the exit configuration because other requests may start at entry too.
    TransferLoop::instance().setRequestObserver([&](const TransferRequest& r) {
        if (r.url.find("back_exit.xml") != std::string::npos) asked.push_back(r);
    });
    enter();
    TransferLoop::instance().setRequestObserver(nullptr);
    // The dialog's own request carries the bound, with the usual tag and connect time-out.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0].timeoutCapSeconds, 3.0);
    EXPECT_EQ(asked[0].connectTimeoutSeconds, 4);
    EXPECT_EQ(asked[0].tag, "Get Response");
    // The loop gives the request the smaller of the client's bound and the dialog's own.
    TransferRequest request;
    request.totalTimeoutSeconds = 30.0;
    request.timeoutCapSeconds = 3.0;
    EXPECT_DOUBLE_EQ(TransferLoop::instance().effectiveTotalTimeout(request), 3.0);
    // The override takes the place of the request's 30 s, but the cap of 3 s is still the smaller.
    TransferLoop::instance().setTotalTimeoutOverride(10.0);
    EXPECT_DOUBLE_EQ(TransferLoop::instance().effectiveTotalTimeout(request), 3.0);
    // A cap of 0 means no cap, so the override of 10 s now decides.
    request.timeoutCapSeconds = 0.0;
    EXPECT_DOUBLE_EQ(TransferLoop::instance().effectiveTotalTimeout(request), 10.0);
    // Setting the override to 0 turns it off, and the request's own 30 s counts again. It also
    // leaves the shared loop without an override for the tests that follow.
    TransferLoop::instance().setTotalTimeoutOverride(0.0);
    EXPECT_DOUBLE_EQ(TransferLoop::instance().effectiveTotalTimeout(request), 30.0);
}
