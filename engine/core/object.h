#pragma once
// Reference-counted objects, the per-frame autorelease pool and weak handles.
//
// An object starts with one reference owned by whoever created it. `autorelease`
// hands that reference to the pool, which drops it when the frame's pool is drained;
// containers (a node's children, a running action) retain what they keep.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace loom {

class Object;

// Shared between an object and the weak handles that watch it; cleared when the
// object is destroyed, so a registry can tell a dead target from a live one.
struct Lifeline {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void retain() { ++refs_; }
    void release();
    // Puts one reference into the current autorelease pool. Returns this.
    Object* autorelease();
    // Hands the creation reference to the pool, once: make<> and the types that pool
    // themselves in their constructor (actions) may both ask without over-releasing.
    Object* autoreleaseCreation();

    uint32_t referenceCount() const { return refs_; }

    // The lifeline weak handles share; created on first use.
    std::shared_ptr<Lifeline> lifeline();

    // Counts live objects (tests use it to prove nothing leaked or died early).
    static int64_t liveCount();

private:
    uint32_t refs_ = 1;
    bool creationPooled_ = false;
    std::shared_ptr<Lifeline> lifeline_;
};

// Hands a fresh object's creation reference to the pool (once) and returns it.
template <typename T>
T* autoreleased(T* object) {
    if (object) object->autoreleaseCreation();
    return object;
}

// Creates T with `new`, hands the creation reference to the pool and returns it:
// the usual way to make a node that something will retain.
template <typename T, typename... Args>
T* make(Args&&... args) {
    return autoreleased(new T(std::forward<Args>(args)...));
}

// Owning handle: retains on copy, releases on destruction.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT(google-explicit-constructor)
    Ref(const Ref& o) : p_(o.p_) { if (p_) p_->retain(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~Ref() { if (p_) p_->release(); }
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }

    // Adopts an existing reference without retaining (for `new T` results).
    static Ref adopt(T* p) { Ref r; r.p_ = p; return r; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { Ref().swapWith(*this); }
    bool operator==(const Ref& o) const { return p_ == o.p_; }

private:
    void swapWith(Ref& o) { std::swap(p_, o.p_); }
    T* p_ = nullptr;
};

// Non-owning handle that knows when its object has been destroyed.
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) : p_(p), line_(p ? static_cast<Object*>(p)->lifeline() : nullptr) {}  // NOLINT

    // The object, or null once it has been destroyed.
    T* get() const { return (line_ && line_->object) ? p_ : nullptr; }
    bool expired() const { return get() == nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    void reset() { *this = Weak(); }

private:
    T* p_ = nullptr;
    std::shared_ptr<Lifeline> line_;
};

// The pool drained once a frame. Pools nest: code may push a pool of its own.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void add(Object* object) { objects_.push_back(object); }
    // Releases every object added so far (objects added while draining wait for the next drain).
    void drain();
    size_t size() const { return objects_.size(); }

    // The innermost pool; a process-wide one exists from the start.
    static AutoreleasePool& current();

private:
    std::vector<Object*> objects_;
    // Kept between drains so a frame's pool does not allocate again.
    std::vector<Object*> spare_;
};

}  // namespace loom
