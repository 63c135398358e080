#pragma once
// The state of one parse of a node-tree file: which file, and the warnings so far.
// Parsing code reports a problem with where it is ("root/bg/clock") and goes on.

#include <jansson.h>

#include <string>

#include "engine/nodetree/tree_document.h"

namespace loom::csb {

class DocumentReader {
public:
    explicit DocumentReader(TreeDocument& doc) : doc_(doc) {}

    void warn(const std::string& where, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // "'key' must be <expect>" for a member that was left out.
    void rejectMember(const std::string& where, const char* key, const char* expect);

    std::optional<NodeSpec> readRoot(const json_t* value);
    TimelineSpec readTimeline(const json_t* value);

private:
    std::optional<NodeSpec> readNode(const json_t* value, const std::string& where, int depth);
    void readNodeMembers(const json_t* object, NodeSpec& node, const std::string& where);
    void readChildren(const json_t* value, NodeSpec& node, const std::string& where, int depth);
    void checkKind(NodeSpec& node, const std::string& where);

    void readAnimations(const json_t* value, TimelineSpec& timeline);
    void readTracks(const json_t* value, TimelineSpec& timeline);
    void readNodeTracks(const json_t* value, const std::string& node, TimelineSpec& timeline);
    void readTrack(const json_t* value, Track& track, const std::string& where);
    bool readKey(const json_t* value, Track& track, const std::string& where);

    TreeDocument& doc_;
    bool depthWarned_ = false;
};

}  // namespace loom::csb
