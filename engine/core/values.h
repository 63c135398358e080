#pragma once
// The engine's reference-counted value objects: a string, an array and a dictionary
// with string keys (what the Java bridge converts to and from JSON).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace loom {

class String : public Object {
public:
    explicit String(std::string value = {}) : value_(std::move(value)) {}
    static String* create(std::string value) { return make<String>(std::move(value)); }
    const std::string& value() const { return value_; }
    int intValue() const;

private:
    std::string value_;
};

class Array : public Object {
public:
    Array() = default;
    ~Array() override;
    static Array* create() { return make<Array>(); }
    void reserve(size_t n) { items_.reserve(n); }
    // Retains the value; a null value is kept as a hole.
    void add(Object* value);
    size_t size() const { return items_.size(); }
    Object* at(size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    const std::vector<Object*>& items() const { return items_; }

private:
    std::vector<Object*> items_;
};

class Dictionary : public Object {
public:
    Dictionary() = default;
    ~Dictionary() override;
    static Dictionary* create() { return make<Dictionary>(); }
    // Retains the value; replaces (and releases) what the key held.
    void set(const std::string& key, Object* value);
    Object* get(const std::string& key) const;
    // The value as text when it is a String, else `fallback`.
    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    size_t size() const { return entries_.size(); }
    // Keys in the order they were first set.
    const std::vector<std::pair<std::string, Object*>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, Object*>> entries_;
};

}  // namespace loom
