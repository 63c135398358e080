/*
 * Feeds touches and keys to the dispatcher's queue and runs one frame after each, so listeners
 * have their turn before the helper returns. Recording listeners append to one shared list, which
 * shows the order across listeners. The dispatcher and texture cache are emptied before and after
 * each test.
 */
#include "support/input_fixture.h"

#include "engine/core/trace.h"

namespace loom::testing {

void InputTest::SetUp() {
    EngineTest::SetUp();
    EventDispatcher::instance().reset();
    TextureCache::instance().removeAll();
}

void InputTest::TearDown() {
    Trace::setSink({});
    EventDispatcher::instance().reset();
    TextureCache::instance().removeAll();
    EngineTest::TearDown();
}

void InputTest::send(TouchPhase phase, Vec2 p, int id) {
    dispatcher().queueTouch(phase, p, id);
    frames(1);
}

void InputTest::back() {
    dispatcher().queueKey(Key::Back);
    frames(1);
}

void InputTest::recordTrace() {
    Trace::setSink([this](const std::string& line) { trace_.push_back(line); });
}

std::vector<std::string> InputTest::traceOf(const std::string& ev) const {
    std::vector<std::string> out;
    std::string marker = "\"ev\":\"" + ev + "\"";
    for (const std::string& line : trace_) {
        if (line.find(marker) != std::string::npos) out.push_back(line);
    }
    return out;
}

// The callbacks copy `name` but point back at the fixture, so the listener must not be called once
// the fixture is gone. A touch is noted as began even when `claims` is false, so a refusal still
// shows in `heard`.
TouchListener* InputTest::recorder(const std::string& name, bool claims, bool swallows) {
    auto* l = make<TouchListener>();
    l->setSwallowTouches(swallows);
    l->onBegan = [this, name, claims](const Touch&) {
        heard.push_back(name + ":began");
        return claims;
    };
    l->onMoved = [this, name](const Touch&) { heard.push_back(name + ":moved"); };
    l->onEnded = [this, name](const Touch&) { heard.push_back(name + ":ended"); };
    l->onCancelled = [this, name](const Touch&) { heard.push_back(name + ":cancelled"); };
    return l;
}

Node* InputTest::listeningNode(Node* parent, const std::string& name, bool claims, bool swallows) {
    auto* n = make<Node>();
    n->setName(name);
    parent->addChild(n);
    dispatcher().addListener(recorder(name, claims, swallows), n);
    return n;
}

Texture* registerTexture(const std::string& name, int width, int height) {
    // Four bytes a pixel, all 255; a 2 x 3 texture takes 24. The cast comes first so the product
    // is not computed in int.
    std::vector<uint8_t> white(static_cast<size_t>(width) * height * 4, 255);
    auto* t = new Texture(width, height, std::move(white), name);
    TextureCache::instance().add(name, t);
    // Gives up the creator's reference and leaves the cache's, so the returned pointer is good
    // only while the cache keeps the texture.
    t->release();
    return t;
}

}  // namespace loom::testing
