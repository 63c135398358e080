// Reading the node part of a node-tree file.

#include <cstdint>
#include <cstring>

#include "engine/nodetree/document_reader.h"
#include "engine/nodetree/json_values.h"

namespace loom::csb {

namespace {

using FieldReader = bool (*)(const json_t*, NodeSpec&);

// One row per member that readNodeMembers accepts. `key` is matched exactly, `expect` is the
// wording handed to rejectMember when the value is refused, and `read` converts the value and
// stores it in the spec, returning false if it could not.
struct FieldRule {
    const char* key;
    const char* expect;
    FieldReader read;
};

// `value` has to stay a reference. Callers write `into(n.tag, readInt(..., t), t)`, and the order
// in which arguments are evaluated is not fixed, so a copy of `t` could be taken before readInt
// fills it. The reference is looked at in the body, after the read has run.
template <typename T>
bool into(std::optional<T>& slot, bool ok, const T& value) {
    // A refused value leaves the slot as it was, normally empty, and an empty slot later means
    // that the built node keeps its own default.
    if (ok) slot = value;
    return ok;
}

// A new node member needs a row here and a field in NodeSpec. "type" and "children" have no row
// because readNode handles them itself. The three string members are read straight into the spec,
// which works because a failed readString leaves its target alone.
const FieldRule kFields[] = {
    {"name", "a string", [](const json_t* v, NodeSpec& n) { return readString(v, n.name); }},
    {"tag", "an integer", [](const json_t* v, NodeSpec& n) {
         int t = 0;
         return into(n.tag, readInt(v, INT32_MIN, INT32_MAX, t), t);
     }},
    {"texture", "a file name", [](const json_t* v, NodeSpec& n) { return readString(v, n.texture); }},
    {"file", "a file name", [](const json_t* v, NodeSpec& n) { return readString(v, n.particleFile); }},
    {"position", "[x, y] within a million points", [](const json_t* v, NodeSpec& n) {
         Vec2 p;
         return into(n.position, readPair(v, kMaxCoordinate, p), p);
     }},
    {"anchor", "[x, y]", [](const json_t* v, NodeSpec& n) {
         Vec2 p;
         return into(n.anchor, readPair(v, kMaxScale, p), p);
     }},
    {"size", "[width, height], not negative", [](const json_t* v, NodeSpec& n) {
         Size s;
         return into(n.size, readSize(v, kMaxCoordinate, s), s);
     }},
    {"scale", "a number or [x, y]", [](const json_t* v, NodeSpec& n) {
         Vec2 s;
         return into(n.scale, readScale(v, s), s);
     }},
    {"rotation", "degrees (a number)", [](const json_t* v, NodeSpec& n) {
         float r = 0;
         return into(n.rotation, readNumber(v, kMaxCoordinate, r), r);
     }},
    {"opacity", "an integer 0-255", [](const json_t* v, NodeSpec& n) {
         uint8_t o = 0;
         return into(n.opacity, readByte(v, o), o);
     }},
    {"visible", "true or false", [](const json_t* v, NodeSpec& n) {
         bool b = true;
         return into(n.visible, readBool(v, b), b);
     }},
    {"color", "[r, g, b], each 0-255", [](const json_t* v, NodeSpec& n) {
         Color3 c;
         return into(n.color, readColor(v, c), c);
     }},
    {"z", "an integer", [](const json_t* v, NodeSpec& n) {
         int z = 0;
         return into(n.z, readInt(v, -1000000, 1000000, z), z);
     }},
};

// Exact, case-sensitive search; null means the key is unknown.
const FieldRule* fieldRule(const char* key) {
    for (const FieldRule& r : kFields) {
        if (std::strcmp(r.key, key) == 0) return &r;
    }
    return nullptr;
}

// Builds the path that warnings show for a child. Under "root", a child named "hud" becomes
// "root/hud", while a third child with no name, an empty one or a name that is not a string
// becomes "root/[2]". The child has not been checked yet, so it may not even be an object.
std::string childWhere(const std::string& parent, const json_t* child, size_t index) {
    const json_t* name = json_is_object(child) ? json_object_get(child, "name") : nullptr;
    if (json_is_string(name) && json_string_length(name) > 0) return parent + "/" + json_string_value(name);
    return parent + "/[" + std::to_string(index) + "]";
}

}  // namespace

// The root counts as level 1 and is called "root" in warnings whatever its own name is.
std::optional<NodeSpec> DocumentReader::readRoot(const json_t* value) {
    return readNode(value, "root", 1);
}

// Gives no node just for a value that is not an object; any other problem costs the affected
// member and the node survives. It recurses through readChildren, which enforces the depth limit.
std::optional<NodeSpec> DocumentReader::readNode(const json_t* value, const std::string& where, int depth) {
    if (!json_is_object(value)) {
        warn(where, "a node must be a JSON object; it is left out");
        return std::nullopt;
    }
    NodeSpec node;
    const json_t* type = json_object_get(value, "type");
    std::string typeName = "Node";
    // After a type that is not a string, `typeName` is still "Node", so the node becomes a plain
    // one with this single warning.
    if (type && !readString(type, typeName)) rejectMember(where, "type", "\"Node\", \"Sprite\" or \"Particle\"");
    if (typeName == "Sprite") {
        node.kind = NodeKind::Sprite;
    } else if (typeName == "Particle") {
        node.kind = NodeKind::Particle;
    } else if (typeName != "Node") {
        warn(where, "unknown node type '%s'; a plain node stands in", typeName.c_str());
    }
    // The members must be read before checkKind, which compares the kind with the texture and file
    // names found. Children come last, as they depend on neither.
    readNodeMembers(value, node, where);
    checkKind(node, where);
    if (const json_t* children = json_object_get(value, "children")) readChildren(children, node, where, depth);
    return node;
}

// Visits the members in turn; a bad one is reported and the rest are still read. The cast is there
// because the jansson loop macro takes a non-const object; nothing is modified.
void DocumentReader::readNodeMembers(const json_t* object, NodeSpec& node, const std::string& where) {
    const char* key = nullptr;
    json_t* value = nullptr;
    json_object_foreach(const_cast<json_t*>(object), key, value) {
        if (std::strcmp(key, "type") == 0 || std::strcmp(key, "children") == 0 || isComment(key)) continue;
        const FieldRule* rule = fieldRule(key);
        if (!rule) {
            warn(where, "unknown member '%s' is ignored", key);
        } else if (!rule->read(value, node)) {
            rejectMember(where, key, rule->expect);
        }
    }
}

// Makes kind and file names agree before nodes are built: afterwards a texture name remains just
// on a Sprite and a particle file just on a Particle. A Particle with no file turns into a Plain
// node and keeps its other members and its children.
void DocumentReader::checkKind(NodeSpec& node, const std::string& where) {
    if (node.kind != NodeKind::Sprite && !node.texture.empty()) {
        warn(where, "only a Sprite has a texture; '%s' is ignored", node.texture.c_str());
        node.texture.clear();
    }
    if (node.kind != NodeKind::Particle && !node.particleFile.empty()) {
        warn(where, "only a Particle has a file; '%s' is ignored", node.particleFile.c_str());
        node.particleFile.clear();
    }
    if (node.kind == NodeKind::Sprite && node.texture.empty()) warn(where, "a Sprite without a texture draws nothing");
    if (node.kind == NodeKind::Particle && node.particleFile.empty()) {
        warn(where, "a Particle without a file; a plain node stands in");
        node.kind = NodeKind::Plain;
    }
}

void DocumentReader::readChildren(const json_t* value, NodeSpec& node, const std::string& where, int depth) {
    if (!json_is_array(value)) {
        rejectMember(where, "children", "an array of nodes");
        return;
    }
    // A node at level kMaxTreeDepth is kept but its children are dropped, which bounds the
    // recursion here and in whatever walks the spec later. An empty array at that level loses
    // nothing, so it passes without a warning.
    if (json_array_size(value) > 0 && depth >= kMaxTreeDepth) {
        // One warning per reader, however many branches are too deep.
        if (!depthWarned_) warn(where, "nodes nested deeper than %d levels are left out", kMaxTreeDepth);
        depthWarned_ = true;
        return;
    }
    node.children.reserve(json_array_size(value));
    for (size_t i = 0; i < json_array_size(value); ++i) {
        const json_t* child = json_array_get(value, i);
        // The index is the position in the file, counting children that were left out, so "[2]" in
        // a warning is the third entry of the array.
        auto desc = readNode(child, childWhere(where, child, i), depth + 1);
        if (desc) node.children.push_back(std::move(*desc));
    }
}

}  // namespace loom::csb
