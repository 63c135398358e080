#include "engine/core/object.h"

#include <atomic>
#include <cassert>

namespace loom {

namespace {
std::atomic<int64_t> g_live{0};

std::vector<AutoreleasePool*>& poolStack() {
    static std::vector<AutoreleasePool*> stack;
    return stack;
}

AutoreleasePool& rootPool() {
    static AutoreleasePool* root = new AutoreleasePool();  // lives for the process
    return *root;
}

}  // namespace

Object::Object() { g_live.fetch_add(1, std::memory_order_relaxed); }

Object::~Object() {
    if (lifeline_) lifeline_->object = nullptr;
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

void Object::release() {
    assert(refs_ > 0 && "released more often than retained");
    if (--refs_ == 0) delete this;
}

Object* Object::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

std::shared_ptr<Lifeline> Object::lifeline() {
    if (!lifeline_) {
        lifeline_ = std::make_shared<Lifeline>();
        lifeline_->object = this;
    }
    return lifeline_;
}

int64_t Object::liveCount() { return g_live.load(std::memory_order_relaxed); }

AutoreleasePool::AutoreleasePool() { poolStack().push_back(this); }

AutoreleasePool::~AutoreleasePool() {
    drain();
    auto& stack = poolStack();
    if (!stack.empty() && stack.back() == this) stack.pop_back();
}

void AutoreleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease others: those land
    // in the fresh vector and are released by the next drain.
    std::vector<Object*> batch;
    batch.swap(objects_);
    for (Object* o : batch) o->release();
}

AutoreleasePool& AutoreleasePool::current() {
    auto& stack = poolStack();
    if (stack.empty()) return rootPool();
    return *stack.back();
}

}  // namespace loom
