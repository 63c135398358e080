/*
 * Turns the JSON text of a node-tree file into a shared TreeDocument. parseTreeDocument parses the
 * text with jansson and gives the top object to readTop, which passes the root and timeline
 * members to a DocumentReader that works on the same document and counts its warnings there.
 * Tracks that name no node of the tree are dropped last. A document comes back even for broken
 * text, then with no root and at least one warning.
 */
#include "engine/nodetree/tree_document.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/log.h"
#include "engine/nodetree/document_reader.h"
#include "engine/nodetree/json_values.h"

namespace loom {

using csb::DocumentReader;

namespace {

struct JsonFree {
    void operator()(json_t* j) const { json_decref(j); }
};

// Whether a track's node is in the file's own tree, found the way a bound timeline
// finds it: a path walks children by name; a plain name is the root or any descendant.
const NodeSpec* childNamed(const NodeSpec& node, std::string_view name) {
    for (const NodeSpec& c : node.children) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

bool hasDescendant(const NodeSpec& node, std::string_view name) {
    if (node.name == name) return true;
    for (const NodeSpec& c : node.children) {
        if (hasDescendant(c, name)) return true;
    }
    return false;
}

// For "panel/icon" the first step is "panel", looked up among the root's direct children, and the
// second is "icon" among the children of that panel. The root's own name is not a step of a path.
// Empty steps are skipped, so "a//b" finds what "a/b" finds. Where siblings share a name, only the
// first is followed.
bool treeHas(const NodeSpec& root, std::string_view key) {
    if (key.find('/') == std::string_view::npos) return hasDescendant(root, key);
    const NodeSpec* at = &root;
    while (at && !key.empty()) {
        size_t slash = key.find('/');
        std::string_view step = key.substr(0, slash);
        if (!step.empty()) at = childNamed(*at, step);
        if (slash == std::string_view::npos) break;
        key.remove_prefix(slash + 1);
    }
    return at != nullptr;
}

void dropTracksWithoutNodes(DocumentReader& reader, TreeDocument& doc) {
    // With no tree there is nothing to check against, so a file that holds only a timeline keeps
    // its tracks.
    if (!doc.root) return;
    std::erase_if(doc.timeline.tracks, [&](const Track& t) {
        if (treeHas(*doc.root, t.node)) return false;
        reader.warn("timeline", "a track names node '%s', which is not in the tree; it is left out", t.node.c_str());
        return true;
    });
}

void readTop(DocumentReader& reader, TreeDocument& doc, const json_t* top) {
    const char* key = nullptr;
    json_t* value = nullptr;
    json_object_foreach(const_cast<json_t*>(top), key, value) {
        if (std::strcmp(key, "root") == 0) {
            doc.root = reader.readRoot(value);
        } else if (std::strcmp(key, "timeline") == 0) {
            doc.timeline = reader.readTimeline(value);
        } else if (!csb::isComment(key)) {
            reader.warn("file", "unknown member '%s' is ignored", key);
        }
    }
    // Tests presence only: a root that is there but could not be read does not count as missing
    // here.
    if (!json_object_get(top, "root") && !json_object_get(top, "timeline")) {
        reader.warn("file", "has neither a root nor a timeline");
    }
    // Has to wait until the loop is done, because the timeline may come before the root in the
    // file.
    dropTracksWithoutNodes(reader, doc);
}

}  // namespace

const AnimationSpec* TimelineSpec::animation(std::string_view name) const {
    for (const AnimationSpec& a : animations) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

const char* trackPropertyName(TrackProperty property) {
    switch (property) {
        case TrackProperty::Position: return "position";
        case TrackProperty::Scale: return "scale";
        case TrackProperty::Rotation: return "rotation";
        case TrackProperty::Opacity: return "opacity";
        case TrackProperty::Visible: return "visible";
        case TrackProperty::Texture: return "texture";
        case TrackProperty::Color: return "color";
    }
    return "?";
}

std::shared_ptr<const TreeDocument> parseTreeDocument(std::string_view text, std::string_view file) {
    auto doc = std::make_shared<TreeDocument>();
    doc->file = std::string(file);
    DocumentReader reader(*doc);
    json_error_t error;
    // Takes an explicit length, so the text needs no terminator. The result is a new reference,
    // which the handle drops on every path out.
    std::unique_ptr<json_t, JsonFree> top(json_loadb(text.data(), text.size(), 0, &error));
    if (!top) {
        reader.warn("file", "is not valid JSON (line %d, column %d: %s)", error.line, error.column, error.text);
    } else if (!json_is_object(top.get())) {
        reader.warn("file", "must hold a JSON object");
    } else {
        readTop(reader, *doc, top.get());
    }
    return doc;
}

namespace csb {

void DocumentReader::warn(const std::string& where, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = log::formatv(format, args);
    va_end(args);
    ++doc_.warnings;
    // The finished text goes in as an argument, so a percent sign in a node name is not read as a
    // format again.
    log::warning("%s: %s: %s", doc_.file.c_str(), where.c_str(), text.c_str());
}

void DocumentReader::rejectMember(const std::string& where, const char* key, const char* expect) {
    warn(where, "'%s' must be %s; it is ignored", key, expect);
}

}  // namespace csb
}  // namespace loom
