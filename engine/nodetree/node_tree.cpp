/*
 * Turns node-tree files into live nodes, in two stages. The first resolves a name to a path and
 * takes the parsed document from a cache keyed by that path, parsing the text when it is not
 * there. The second walks the document's specs depth first and creates a new node for each.
 * Documents are shared and const, so loads and timelines can use the same one while their nodes
 * stay separate. A file that cannot be found or read becomes a document without a root, which
 * builds into an empty node.
 */
#include "engine/nodetree/node_tree.h"

#include <string>
#include <unordered_map>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/files/file_system.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"

namespace loom {

namespace {

// Parsed files by resolved path: two names for one file share it, and one name that
// resolves elsewhere after a search-path change does not.
std::unordered_map<std::string, std::shared_ptr<const TreeDocument>>& cache() {
    // Allocated once and never deleted, so the cache stays usable while other static objects are
    // destroyed at exit.
    static auto* files = new std::unordered_map<std::string, std::shared_ptr<const TreeDocument>>();
    return *files;
}

// A particle system that cannot be created falls through to a plain node, so the spec's children
// still have a parent and its position still counts.
Node* makeNode(const NodeSpec& desc) {
    switch (desc.kind) {
        case NodeKind::Sprite: return desc.texture.empty() ? make<Sprite>() : Sprite::create(desc.texture);
        case NodeKind::Particle:
            if (Node* system = ParticleSystem::create(desc.particleFile)) return system;
            break;
        case NodeKind::Plain: break;
    }
    return make<Node>();
}

// Unset members are skipped, which leaves the new node's own defaults in place.
void applyGeometry(Node* node, const NodeSpec& desc) {
    if (desc.position) node->setPosition(*desc.position);
    if (desc.anchor) node->setAnchor(*desc.anchor);
    // A sprite's size is its image's; the file's size keeps the box of one whose image is missing.
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (desc.size && !(sprite && sprite->texture())) node->setContentSize(*desc.size);
    if (desc.scale) {
        node->setScaleX(desc.scale->x);
        node->setScaleY(desc.scale->y);
    }
    if (desc.rotation) node->setRotation(*desc.rotation);
}

void applyLook(Node* node, const NodeSpec& desc) {
    // The name is set even when empty, unlike the optional members below.
    node->setName(desc.name);
    if (desc.tag) node->setTag(*desc.tag);
    if (desc.z) node->setLocalZOrder(*desc.z);
    if (desc.opacity) node->setOpacity(*desc.opacity);
    if (desc.visible) node->setVisible(*desc.visible);
    if (desc.color) node->setColor(*desc.color);
}

// The document's depth is already bounded by the parse, so this recursion is too.
Node* buildNode(const NodeSpec& desc) {
    Node* node = makeNode(desc);
    applyGeometry(node, desc);
    applyLook(node, desc);
    for (const NodeSpec& child : desc.children) node->addChild(buildNode(child));
    return node;
}

// Keeps the requested name in the document, so misses recorded later by a timeline can still say
// which file they belong to.
std::shared_ptr<const TreeDocument> missingDocument(std::string_view file) {
    auto doc = std::make_shared<TreeDocument>();
    doc->file = std::string(file);
    return doc;
}

}  // namespace

Node* NodeTree::build(const TreeDocument& doc) {
    if (!doc.root) return make<Node>();
    return buildNode(*doc.root);
}

// The temporary shared pointer lives until the end of this statement, so the document outlasts the
// build even if the cache does not hold it.
Node* NodeTree::load(std::string_view file) { return build(*document(file)); }

Node* NodeTree::loadFromString(std::string_view text, std::string_view nameForLogs) {
    return build(*parseTreeDocument(text, nameForLogs));
}

std::shared_ptr<const TreeDocument> NodeTree::document(std::string_view file) {
    std::string path = FileSystem::instance().resolve(file);
    if (path.empty()) {
        Diagnostics::recordMiss(MissKind::File, file);
        return missingDocument(file);
    }
    if (auto it = cache().find(path); it != cache().end()) return it->second;
    std::optional<std::string> text = FileSystem::instance().readText(path);
    if (!text) {
        // A string_view need not end in a zero byte, hence the explicit length.
        log::warning("%.*s: cannot be read", static_cast<int>(file.size()), file.data());
        return missingDocument(file);
    }
    // Warnings carry the name as requested, not the resolved path. If a second name leads to the
    // same path, it gets this document, including the first name in `file`.
    auto doc = parseTreeDocument(*text, file);
    cache()[path] = doc;
    return doc;
}

// Drops the cache's own references; a timeline that holds a document keeps it alive.
void NodeTree::clearCache() { cache().clear(); }

size_t NodeTree::cachedFiles() { return cache().size(); }

}  // namespace loom
