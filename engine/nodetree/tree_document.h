#pragma once
// A ".csb" node-tree file as read from its JSON: the node descriptions and the
// timeline, already checked. Loading builds nodes from it; timelines play from it.
// The loader parses a file once and shares the result.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace loom {

// Limits that keep a broken or hostile file from building something absurd.
constexpr int kMaxTreeDepth = 64;
constexpr int kMaxTimelineFrame = 1000000;
constexpr double kMaxCoordinate = 1.0e6;
constexpr double kMaxScale = 1.0e4;
constexpr double kMaxFrameRate = 1000.0;
constexpr double kDefaultFrameRate = 60.0;

enum class NodeKind { Plain, Sprite, Particle };

struct NodeSpec {
    NodeKind kind = NodeKind::Plain;
    std::string name;
    std::optional<int> tag;
    std::string texture;
    std::string particleFile;
    std::optional<Vec2> position;
    std::optional<Vec2> anchor;
    std::optional<Size> size;
    std::optional<Vec2> scale;
    std::optional<float> rotation;
    std::optional<uint8_t> opacity;
    std::optional<bool> visible;
    std::optional<Color3> color;
    std::optional<int> z;
    std::vector<NodeSpec> children;
};

enum class TrackProperty { Position, Scale, Rotation, Opacity, Visible, Texture, Color };

struct Keyframe {
    int frame = 0;
    // Position and scale use x, y; rotation and opacity x; colour r, g, b; visible x (0 or 1).
    std::array<float, 3> value{};
    std::string texture;
};

struct Track {
    // The node it animates: a name, or a path of names from the node the timeline runs on.
    std::string node;
    TrackProperty property = TrackProperty::Position;
    bool linear = true;
    // Sorted by frame; of two keys on one frame the later one in the file wins.
    std::vector<Keyframe> keys;
};

struct AnimationSpec {
    std::string name;
    int start = 0;
    int end = 0;
};

struct TimelineSpec {
    double fps = kDefaultFrameRate;
    std::vector<AnimationSpec> animations;
    std::vector<Track> tracks;
    // The last frame any key or animation uses.
    int lastFrame = 0;

    const AnimationSpec* animation(std::string_view name) const;
};

struct TreeDocument {
    // The name the file was asked for (logs, traces, misses).
    std::string file;
    // Empty when the file has no root or it could not be read.
    std::optional<NodeSpec> root;
    TimelineSpec timeline;
    // How many problems the parse warned about.
    int warnings = 0;
};

// Reads a whole file's text; every problem is logged as a warning naming `file`, and
// what is broken is left out. Never throws.
std::shared_ptr<const TreeDocument> parseTreeDocument(std::string_view text, std::string_view file);

const char* trackPropertyName(TrackProperty property);

}  // namespace loom
