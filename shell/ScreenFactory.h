#pragma once
// Every screen's two factories: the layer built, initialised and autoreleased (or
// nothing when its initialisation fails), and a new scene holding only that layer (or
// nothing, logged, when the layer could not be built: no screen is better than a dead one).

#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

template <typename Screen>
Screen* createScreen() {
    auto* layer = new Screen();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    return loom::autoreleased(layer);
}

template <typename Screen>
loom::Scene* createScreenScene() {
    Screen* layer = Screen::create();
    if (!layer) {
        loom::log::error("%s could not be built", typeid(Screen).name());
        return nullptr;
    }
    loom::Scene* scene = loom::make<loom::Scene>();
    scene->addChild(layer);
    return scene;
}
