#include "app/SceneRegistry.h"

#include <utility>

#include "shell/Policy.h"
#include "shell/Splash.h"

namespace scenes {

namespace {

using Factory = loom::Scene* (*)();

const std::vector<std::pair<std::string, Factory>>& table() {
    static const std::vector<std::pair<std::string, Factory>> entries = {
        {"Policy", &Policy::createScene},
        {"Splash", &Splash::createScene},
    };
    return entries;
}

}  // namespace

loom::Scene* create(const std::string& className) {
    for (const auto& [name, factory] : table()) {
        if (name == className) return factory();
    }
    return nullptr;
}

bool known(const std::string& className) {
    for (const auto& entry : table()) {
        if (entry.first == className) return true;
    }
    return false;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& entry : table()) out.push_back(entry.first);
    return out;
}

}  // namespace scenes
