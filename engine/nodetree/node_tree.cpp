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
    static auto* files = new std::unordered_map<std::string, std::shared_ptr<const TreeDocument>>();
    return *files;
}

Node* makeNode(const NodeSpec& spec) {
    switch (spec.kind) {
        case NodeKind::Sprite: return spec.texture.empty() ? make<Sprite>() : Sprite::create(spec.texture);
        case NodeKind::Particle:
            if (Node* system = ParticleSystem::create(spec.particleFile)) return system;
            break;
        case NodeKind::Plain: break;
    }
    return make<Node>();
}

void applyGeometry(Node* node, const NodeSpec& spec) {
    if (spec.position) node->setPosition(*spec.position);
    if (spec.anchor) node->setAnchor(*spec.anchor);
    // A sprite's size is its image's; the file's size keeps the box of one whose image is missing.
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (spec.size && !(sprite && sprite->texture())) node->setContentSize(*spec.size);
    if (spec.scale) {
        node->setScaleX(spec.scale->x);
        node->setScaleY(spec.scale->y);
    }
    if (spec.rotation) node->setRotation(*spec.rotation);
}

void applyLook(Node* node, const NodeSpec& spec) {
    node->setName(spec.name);
    if (spec.tag) node->setTag(*spec.tag);
    if (spec.z) node->setLocalZOrder(*spec.z);
    if (spec.opacity) node->setOpacity(*spec.opacity);
    if (spec.visible) node->setVisible(*spec.visible);
    if (spec.color) node->setColor(*spec.color);
}

// The document's depth is already bounded by the parse, so this recursion is too.
Node* buildNode(const NodeSpec& spec) {
    Node* node = makeNode(spec);
    applyGeometry(node, spec);
    applyLook(node, spec);
    for (const NodeSpec& child : spec.children) node->addChild(buildNode(child));
    return node;
}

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
        log::warning("%.*s: cannot be read", static_cast<int>(file.size()), file.data());
        return missingDocument(file);
    }
    auto doc = parseTreeDocument(*text, file);
    cache()[path] = doc;
    return doc;
}

void NodeTree::clearCache() { cache().clear(); }

size_t NodeTree::cachedFiles() { return cache().size(); }

}  // namespace loom
