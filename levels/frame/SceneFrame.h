#pragma once
// The frame every level scene stands in: the common steps of building and entering a
// level, the touch listener behind the scene-touch gate, the home, next and capture
// buttons, the photo overlay and the capture flow, the item flight, the item grid of
// the picker levels, and the hand-over to the level-end panel.
//
// A level gives its values (FrameValues) and overrides the hooks for what is its own;
// the frame calls them at their place in the shared order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/input/event_listener.h"
#include "levels/frame/FrameValues.h"
#include "levels/frame/ItemGrid.h"
#include "levels/frame/Steps.h"
#include "promo/loadAd.h"

namespace loom {
class ParticleSystem;
class Sprite;
class Timeline;
}  // namespace loom
class LevelUp;
class exitMenu;

class SceneFrame : public loadAd {
    // The grid hands its picks to the level's itemPicked.
    friend class ItemGrid;

public:
    explicit SceneFrame(const FrameValues& values);
    ~SceneFrame() override;

    // The common initialisation, with the level's own content at its place.
    bool init();
    void onEnter() override;
    void onEntryFinished() override;

    bool onTouchBegan(const loom::Touch& touch);
    void onTouchMoved(const loom::Touch& touch);
    void onTouchEnded(const loom::Touch& touch);
    void onTouchCancelled(const loom::Touch& touch);
    void onAcceleration(const loom::Acceleration& acceleration);

    // The three frame buttons' actions.
    void homeAction();
    void nextAction();
    void captureAction();
    // Completion of the capture: the photo on the overlay, then the after-photo step.
    void onScreenShot(bool succeeded, const std::string& file);

    // The item flight from a thumbnail to its target (or the level's fixed landing
    // point); the landing is the level's itemLanded.
    void updateTexture(int category, const std::string& image, loom::Node* item, loom::Node* target, int index);
    // The picker levels' item grid (nothing for a level without one).
    void gridFun();
    void gridFunOut();

    // The level's last step is done: the level-end panel takes over.
    void levelEnd();

    // Chains of timed steps on the layer or on one of its nodes; once the scene is
    // leaving their steps do nothing.
    Steps steps();
    Steps stepsOn(loom::Node* node);

    // "sounds/success_" + (r mod 3) + ".mp3" and "sounds/mu_" + (r mod 8) + ".mp3".
    static std::string randomSuccessSound();
    static std::string randomMusicSting();

    // The node's bounding box in the layer's space (for nodes nested below the layer).
    loom::Rect boxInLayer(loom::Node* node) const;
    bool hits(loom::Node* node, loom::Vec2 at) const;

    // --- the drag proxy: one drag at a time --------------------------------------------
    // While a drag lasts every other touch-down is refused and only the dragging touch's
    // moves and end reach the level.
    bool dragging() const { return drag_.touch >= 0; }
    int draggedItem() const { return dragging() ? drag_.item : -1; }
    bool isDragTouch(const loom::Touch& touch) const;
    // The item flying back to its place, -1 for none.
    int returningItem() const { return return_.item; }
    loom::Sprite* dragSprite() const { return proxy_; }

    const FrameValues& values() const { return values_; }
    bool isLeaving() const { return leaving_; }
    // Another screen on top (the level-end panel) is taking the player away.
    void markLeaving() { leaving_ = true; }
    loom::Sprite* homeButton() const { return home_; }
    loom::Sprite* nextButton() const { return next_; }
    // The frame's capture sprite, or the panel's capture node once the last level ends.
    loom::Node* captureButton() const { return capture_; }
    loom::Node* photoOverlay() const { return overlay_; }
    loom::Node* photoFrame() const { return photoFrame_; }
    loom::Timeline* photoTimeline() const { return overlayTimeline_; }
    loom::Sprite* photoSprite() const { return pic_; }
    loom::Node* levelRoot() const { return root_; }
    LevelUp* levelUpPanel() const { return panel_; }
    ItemGrid* itemGrid() const { return grid_.get(); }
    exitMenu* exitDialog() const { return exitDialog_; }

protected:
    // --- the level's own parts, in the frame's order ------------------------------
    // Initialisation: content before the frame's buttons and photo overlay, and after.
    virtual void buildContent() {}
    virtual void finishContent() {}
    // Entry, after the frame has placed its nodes and before the exit dialog.
    virtual void enterContent() {}
    // Entry transition finished, after the voice-over started.
    virtual void intro() {}

    // Touch-down: refused at once (a busy level), feedback before the frame buttons
    // (the click burst), then the level's own tools; true claims the touch.
    virtual bool refusesTouch() { return false; }
    // By default the "click" and star-trail bursts at the finger, once the level has
    // placed its particles (addLevelParticles).
    virtual void touchFeedback(loom::Vec2 at);
    virtual bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) { return true; }
    virtual void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) {}
    virtual void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) {}

    // The capture: what else is hidden for the photo, shown again once it is taken
    // (scenes that stay), and shown when the scene goes on. By default the item grid's
    // picker and category buttons.
    virtual void hideForCapture();
    virtual void showAfterCapture();
    virtual void resumeAfterPhoto();
    // The bursts of the after-photo step and of the level end (the end burst, if set).
    virtual void afterPhotoBurst();
    virtual void celebrate();
    // The item flight's landing: by default the target shows the image.
    virtual void itemLanded(int category, const std::string& image, loom::Node* target, int index);
    // A gate-closing flight: the gate has just opened again and the copy is gone.
    virtual void flightSettled(int category, const std::string& image, loom::Node* target, int index) {}
    // A picked thumbnail of the item grid: by default the flight of the category's image
    // to the category's target.
    virtual void itemPicked(int category, const ItemGrid::Pick& picked);

    // --- what the level hands the frame ---------------------------------------------
    // Placed at `at`, added at z-order 6 and stopped on entry.
    loom::ParticleSystem* addParticles(const std::string& file, loom::Vec2 at = {320.0f, 480.0f});
    // Added at z-order 0 on entry with its timelines run on it.
    void setLevelRoot(loom::Node* root, std::vector<loom::Timeline*> timelines);
    void setEndBurst(loom::ParticleSystem* burst) { endBurst_ = burst; }
    void setFlightEffects(loom::ParticleSystem* trail, loom::ParticleSystem* sparkle);
    // The six effects most levels place: the move trail, the star trail, "endScene",
    // "sceneEndMini", "click" and "change". "endScene" becomes the end burst and
    // "sceneEndMini" and "change" the step bursts. They are created in the level's order
    // (each draws from the random stream as it is made).
    struct LevelParticles {
        loom::ParticleSystem* moveTrail = nullptr;
        loom::ParticleSystem* starTrail = nullptr;
        loom::ParticleSystem* endScene = nullptr;
        loom::ParticleSystem* sceneEndMini = nullptr;
        loom::ParticleSystem* click = nullptr;
        loom::ParticleSystem* change = nullptr;
    };
    enum class ParticleOrder { ClickThenChange, ChangeThenClick };
    const LevelParticles& addLevelParticles(ParticleOrder order);
    const LevelParticles& particles() const { return standard_; }
    // The level's tree with its two timelines, run on it at entry: everything plays on
    // the first, the second only runs beside it.
    struct LoadedRoot {
        loom::Node* tree = nullptr;
        loom::Timeline* timeline = nullptr;
    };
    LoadedRoot loadLevelRoot(const std::string& file);
    // A character of the level's tree with its two timelines from `file`: one for her
    // actions, one idle that loops "breathing" from the start.
    struct Character {
        loom::Node* node = nullptr;
        loom::Timeline* action = nullptr;
        loom::Timeline* idle = nullptr;
    };
    Character loadCharacter(loom::Node* from, const std::string& path, const char* file);
    // Creates the level's item grid (see ItemGrid.h).
    ItemGrid& makeGrid();

    // The shared touch-down of the free picker screens: the grid's category or arrow
    // refuses the touch, a pick gives the capture button scale 1, the rest is claimed.
    bool pickerTouch(const loom::Touch& touch, loom::Vec2 at);

    // The prelude of every way out: no listener, no action, no effect, then the click.
    void leave();
    // The way out to another screen: that screen is built first; if it cannot be, the
    // failure is logged and this scene goes on as it was. False then.
    bool leaveFor(SceneFactory next);

    // --- pieces of the level's node trees -----------------------------------------------
    // A missing piece stands in as an empty node nothing can hit, kept as long as the level.
    loom::Node* pieceAt(loom::Node* from, const std::string& path);
    loom::Sprite* spritePiece(loom::Node* from, const std::string& path);
    loom::ParticleSystem* particlesUnder(loom::Node* from, const std::string& path);
    // Timelines live as long as the level; attachTimeline also runs it on the node.
    loom::Timeline* keep(loom::Timeline* timeline);
    loom::Timeline* attachTimeline(loom::Node* node, const char* file);
    // The node's own box holds the touch converted into its parent's space.
    bool hitInParent(loom::Node* node, const loom::Touch& touch) const;

    // --- cheers -------------------------------------------------------------------------
    // The bursts of a finished step (set with setStepBursts): "sceneEndMini" and "change".
    void setStepBursts(loom::ParticleSystem* mini, loom::ParticleSystem* change);
    void celebrateStep();
    // A random success sound and music sting, then "treatment_board.mp3" if `board`.
    void playRandomCheer(bool board = true);

    // --- the drag proxy ---------------------------------------------------------------
    // The sprite ("dumy") that takes a dragged item's texture and follows the finger.
    void setDragProxy(loom::Sprite* proxy) { proxy_ = proxy; }
    // Starts the one drag: refused (false) while another lasts. A return still on its way
    // is cancelled first (its item is home at once, unless it is this item again).
    // `button` is hidden while the item is in the hand.
    bool grab(const loom::Touch& touch, int item, loom::Node* button, const std::string& texture, loom::Vec2 at);
    // The same for a level that moves the tool itself: no proxy, no button.
    bool claimDrag(const loom::Touch& touch, int item);
    // The proxy under the finger.
    void followDrag(loom::Vec2 at);
    // The drag is over and the item used up: its button stays hidden.
    void endDrag();
    // The drag is over: the proxy flies back to the button in 0.2 s, the button shows and
    // the proxy hides, then `arrived`. A new grab cancels the return.
    void sendBack(std::function<void()> arrived = {});
    // Any node's return to a place, cancellable the same way; `button` (may be null) shows
    // when it arrives or is cancelled.
    void sendBackNode(loom::Node* mover, loom::Vec2 to, double seconds, loom::Node* button,
                      std::function<void()> arrived = {});
    // A return on its way ends at once: its button shows, unless it is the one being
    // grabbed again (`grabbing`); what would follow its arrival is dropped.
    void cancelReturn(int grabbing = -1);

private:
    void registerListeners();
    void addBlackBand();
    void createFrameButtons();
    void createPhotoOverlay();
    void placeFrameButtons();
    void placeContent();
    void createExitDialog();
    void afterPhoto();
    void showPhoto();
    void takePanelCapture();
    void launchFlyer(int category, const std::string& image, loom::Node* target, int index, loom::Vec2 from,
                     loom::Vec2 to);
    void shrinkPhoto();
    void stayAfterFailedLeave();
    void relistenSoundButton();

    FrameValues values_;
    bool leaving_ = false;
    int captureId_ = 0;

    loom::Sprite* home_ = nullptr;
    loom::Sprite* next_ = nullptr;
    loom::Node* capture_ = nullptr;
    bool panelCapture_ = false;

    loom::Node* overlay_ = nullptr;
    loom::Timeline* overlayTimeline_ = nullptr;
    loom::Node* photoFrame_ = nullptr;
    loom::Sprite* pic_ = nullptr;

    loom::Node* root_ = nullptr;
    std::vector<loom::Ref<loom::Timeline>> rootTimelines_;
    struct Placed {
        loom::Ref<loom::ParticleSystem> system;
        loom::Vec2 at;
    };
    std::vector<Placed> particles_;
    loom::ParticleSystem* endBurst_ = nullptr;
    loom::ParticleSystem* trail_ = nullptr;
    loom::ParticleSystem* sparkle_ = nullptr;

    // Made at initialisation, added at entry: kept alive until then.
    std::vector<loom::Ref<loom::Node>> waiting_;
    std::unique_ptr<ItemGrid> grid_;
    LevelUp* panel_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    loom::Ref<loom::TouchListener> touchListener_;

    LevelParticles standard_;
    loom::ParticleSystem* stepMini_ = nullptr;
    loom::ParticleSystem* stepChange_ = nullptr;
    std::vector<loom::Ref<loom::Object>> spares_;
    std::vector<loom::Ref<loom::Timeline>> timelines_;

    loom::Sprite* proxy_ = nullptr;
    struct Drag {
        int touch = -1;
        int item = -1;
        loom::Node* button = nullptr;
    } drag_;
    struct Return {
        int item = -1;
        loom::Node* mover = nullptr;
        loom::Node* button = nullptr;
    } return_;
};
