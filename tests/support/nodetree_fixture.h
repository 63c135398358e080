#pragma once
// Node-tree tests: the engine fixture with the asset root on tests/data/nodetree, an
// empty parse cache, and the log's warnings and the trace's lines captured.

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/diagnostics.h"
#include "support/engine_fixture.h"

namespace loom::testing {

class NodeTreeTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Whether a captured warning contains `part`.
    bool warned(std::string_view part) const;
    bool missed(MissKind kind, std::string_view what) const;
    // Captured "anim" trace lines.
    std::vector<std::string> animTraces() const;
    // Nodes from the subtree, this one included.
    static int countNodes(const Node* node);
    static int depthOf(const Node* node);

    std::vector<std::string> warnings;
    std::vector<std::string> traceLines;

private:
    std::string oldRoot_;
    std::vector<std::string> oldPaths_;
};

// Test names for table cases from their `what` text.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name;
    for (const char* p = param.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace loom::testing
