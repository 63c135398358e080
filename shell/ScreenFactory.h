#pragma once
// Every screen's two factories: the layer built, initialised and autoreleased (or
// nothing when its initialisation fails), and a new scene holding only that layer.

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
    loom::Scene* scene = loom::make<loom::Scene>();
    if (Screen* layer = Screen::create()) scene->addChild(layer);
    return scene;
}
