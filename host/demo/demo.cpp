/*
 * Builds a one-layer scene and the script that plays it. Launching the application puts the layer
 * in the first scene and starts the music; from then on input drives everything. A touch moves and
 * restarts the particle burst, the button makes the dancer hop, and the back key takes a capture.
 * The script finds the layer and the button by name, so those names must change together with its
 * text.
 */
#include "host/demo/demo.h"

#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/files/file_system.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sprite.h"
#include "engine/core/log.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"

namespace loom::demo {

namespace {

class DemoLayer : public Layer {
public:
    DemoLayer() {
        Sprite* bg = Sprite::create("demo/bg.png");
        bg->setAnchor({0, 0});
        addChild(bg, -1);

        dancer_ = NodeTree::load("demo/demo.csb");
        addChild(dancer_, 1);
        timeline_ = Timeline::create("demo/demo.csb");
        dancer_->run(timeline_);
        timeline_->play("sway", true);

        burst_ = ParticleSystem::create("particles/demo_burst.plist");
        // Keeps the burst quiet until the first touch, when onTouch places it and restarts it.
        burst_->stop();
        addChild(burst_, 5);

        auto* button = ImageItem::create("demo/button.png", "demo/button_down.png", [this](Object*) { onButton(); });
        button->setName("button");
        button->setPosition(320, 120);
        Menu* menu = Menu::create({button});
        menu->setName("menu");
        addChild(menu, 4);

        auto* listener = make<TouchListener>();
        listener->onBegan = [this](const Touch& t) { return onTouch(t); };
        // A drag only moves the running burst; restarting it and playing the sound belong to the
        // first contact.
        listener->onMoved = [this](const Touch& t) { burst_->setPosition(t.locationIn(*this)); };
        EventDispatcher::instance().addListener(listener, this);

        // The back key takes a picture of the screen (the window test reads it).
        auto* keys = make<KeyListener>();
        keys->onKey = [](Key key) {
            if (key != Key::Back) return;
            ScreenCapture::instance().capture("demo_capture.png", [](bool ok, const std::string& path) {
                log::info("demo capture %s: %s", ok ? "written" : "failed", path.c_str());
            });
        };
        EventDispatcher::instance().addListener(keys, this);
    }

private:
    bool onTouch(const Touch& t) {
        burst_->setPosition(t.locationIn(*this));
        burst_->restart();
        Audio::instance().playEffect("sounds/demo_pop.mp3");
        return true;
    }

    void onButton() {
        Audio::instance().playEffect("sounds/demo_tap.mp3");
        timeline_->play("hop", false);
        // Grows to 1.15 in 0.15 seconds and returns to 1.0 in another 0.15, so the pulse lasts 0.3
        // seconds and ends at normal size however often the button is pressed.
        dancer_->run(new Sequence({new ScaleTo(0.15, 1.15f), new ScaleTo(0.15, 1.0f)}));
    }

    // Plain pointers kept for the input handlers; the constructor fills all three before it
    // registers a listener, so the handlers do not test for null.
    Node* dancer_ = nullptr;
    Timeline* timeline_ = nullptr;
    ParticleSystem* burst_ = nullptr;
};

class DemoApplication : public Application {
public:
    bool launch() override {
        // The window derives its pace from this interval: 1 / (1/30) rounds to 30 frames a second.
        Director::instance().setFrameInterval(1.0 / 30.0);
        FileSystem::instance().addSearchPath("sounds");
        Scene* scene = make<Scene>();
        scene->addChild(make<DemoLayer>());
        Director::instance().runFirstScene(scene);
        Audio::instance().playMusic("sounds/demo_music.mp3", true);
        return true;
    }
};

}  // namespace

std::unique_ptr<Application> createDemoApplication() { return std::make_unique<DemoApplication>(); }

// The wait for DemoLayer comes first because the tap on @button needs the layer to have been
// built.
std::string demoAutoplayScript() {
    return "# the demo: a tap on the button, touches, a drag and a capture\n"
           "until DemoLayer ready\n"
           "wait 1\n"
           "tap @button\n"
           "wait 0.5\n"
           "tap 200 600\n"
           "drag 100 500 500 700 15\n"
           "wait 1\n"
           "capture demo.png\n"
           "log demo done\n"
           "wait 0.5\n";
}

}  // namespace loom::demo
