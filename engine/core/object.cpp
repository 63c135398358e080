#include "engine/core/object.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <iterator>

namespace loom {

namespace {
std::atomic<int64_t> g_live{0};
constexpr uint32_t kDying = 1u << 30;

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
    if (--refs_ != 0) return;
    // A destructor that briefly holds a reference to its own object (a Ref taken on
    // the way down) must not bring the count back to zero and delete it twice.
    refs_ = kDying;
    delete this;
}

Object* Object::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

Object* Object::autoreleaseCreation() {
    if (creationPooled_) return this;
    creationPooled_ = true;
    return autorelease();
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
    // Pools normally end innermost first; one that ends out of order must not stay
    // on the stack as a dangling pool.
    auto& stack = poolStack();
    auto it = std::find(stack.rbegin(), stack.rend(), this);
    if (it != stack.rend()) stack.erase(std::next(it).base());
}

void AutoreleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease others: those land
    // in objects_ again and are released by the next drain.
    std::vector<Object*> batch = std::move(spare_);
    batch.clear();
    batch.swap(objects_);
    for (Object* o : batch) o->release();
    batch.clear();
    spare_ = std::move(batch);
}

AutoreleasePool& AutoreleasePool::current() {
    auto& stack = poolStack();
    if (stack.empty()) return rootPool();
    return *stack.back();
}

}  // namespace loom
