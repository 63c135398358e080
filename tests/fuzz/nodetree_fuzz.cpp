// Arbitrary bytes as a ".csb" file's text: the loader builds what it can, and a
// timeline from the same text plays each of its animations over the built tree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scheduler.h"
#include "engine/files/file_system.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"

namespace {

void playAll(loom::Node* root, loom::Timeline* timeline) {
    root->run(timeline);
    for (const std::string& name : timeline->animationNames()) {
        timeline->play(name, name.size() % 2 == 0);
        for (int i = 0; i < 8; ++i) timeline->step(1.0 / 30.0);
        timeline->gotoFrameAndPause(timeline->currentFrame() + 3);
        timeline->resume();
        timeline->step(0.25);
    }
    timeline->play("not-there", true);
    root->stopActions();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loom::log::setSink([](loom::LogLevel, std::string_view) {});
    // Texture and particle names in the input resolve against an empty asset root.
    loom::FileSystem::instance().setAssetRoot("/nonexistent-loom-fuzz-assets");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        loom::Ref<loom::Node> root = loom::NodeTree::loadFromString(text, "fuzz.csb");
        loom::Ref<loom::Timeline> timeline = loom::Timeline::createFromString(text, "fuzz.csb");
        playAll(root.get(), timeline.get());
    }
    loom::AutoreleasePool::current().drain();
    // No frame runs here, so nothing sweeps the scheduler's dropped entries, and every
    // odd name is a recorded miss: keep both from growing across inputs.
    loom::Scheduler::instance().reset();
    loom::Diagnostics::clear();
    return 0;
}
