/*
 * Manages the references containers hold: one retain for each stored object, one release when it
 * is replaced or its container dies. Dictionary lookups scan from the front, in linear time.
 */
#include "engine/core/values.h"

#include <cstdlib>

namespace loom {

int String::intValue() const { return std::atoi(value_.c_str()); }

Array::~Array() {
    for (Object* o : items_) {
        if (o) o->release();
    }
}

void Array::add(Object* value) {
    if (value) value->retain();
    items_.push_back(value);
}

Dictionary::~Dictionary() {
    for (auto& [key, value] : entries_) {
        if (value) value->release();
    }
}

void Dictionary::set(const std::string& key, Object* value) {
    // Retained before the old value is released, so setting a key to the object it already holds
    // cannot destroy that object.
    if (value) value->retain();
    for (auto& [k, v] : entries_) {
        if (k == key) {
            if (v) v->release();
            v = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

Object* Dictionary::get(const std::string& key) const {
    for (const auto& [k, v] : entries_) {
        if (k == key) return v;
    }
    return nullptr;
}

std::string Dictionary::getString(const std::string& key, const std::string& fallback) const {
    if (auto* s = dynamic_cast<String*>(get(key))) return s->value();
    return fallback;
}

}  // namespace loom
