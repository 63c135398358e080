// Reading the timeline part of a node-tree file.

#include <algorithm>
#include <cstring>

#include "engine/nodetree/document_reader.h"
#include "engine/nodetree/json_values.h"

namespace loom::csb {

namespace {

// Links a track's key in the file to its property. `expect` completes the warning "the value at
// frame N must be ...".
struct PropertyRule {
    const char* key;
    TrackProperty property;
    const char* expect;
};

// Searched both ways, by key while reading and by property for warnings, so a new property needs a
// row here as well as a case in readValue.
const PropertyRule kProperties[] = {
    {"position", TrackProperty::Position, "[x, y]"},
    {"scale", TrackProperty::Scale, "a number or [x, y]"},
    {"rotation", TrackProperty::Rotation, "degrees"},
    {"opacity", TrackProperty::Opacity, "an integer 0-255"},
    {"visible", TrackProperty::Visible, "true or false"},
    {"texture", TrackProperty::Texture, "a file name"},
    {"color", TrackProperty::Color, "[r, g, b]"},
};

// Null means an unknown property, which readNodeTracks reports and skips.
const PropertyRule* propertyRule(const char* key) {
    for (const PropertyRule& r : kProperties) {
        if (std::strcmp(r.key, key) == 0) return &r;
    }
    return nullptr;
}

const char* expectFor(TrackProperty p) {
    for (const PropertyRule& r : kProperties) {
        if (r.property == p) return r.expect;
    }
    return "?";
}

// Packs a value of any property into the key's three floats, the form that blending works on.
// Position [3, 4] becomes {3, 4, 0}, opacity 128 becomes 128 in the first slot, true becomes 1,
// and a texture goes into the key's string instead. On false the caller discards the key.
bool readValue(TrackProperty p, const json_t* v, Keyframe& key) {
    Vec2 pair;
    Color3 c;
    uint8_t byte = 0;
    bool b = false;
    switch (p) {
        case TrackProperty::Position:
            if (!readPair(v, kMaxCoordinate, pair)) return false;
            key.value = {pair.x, pair.y, 0.0f};
            return true;
        case TrackProperty::Scale:
            if (!readScale(v, pair)) return false;
            key.value = {pair.x, pair.y, 0.0f};
            return true;
        case TrackProperty::Rotation: return readNumber(v, kMaxCoordinate, key.value[0]);
        case TrackProperty::Opacity:
            if (!readByte(v, byte)) return false;
            key.value[0] = byte;
            return true;
        case TrackProperty::Visible:
            if (!readBool(v, b)) return false;
            key.value[0] = b ? 1.0f : 0.0f;
            return true;
        case TrackProperty::Texture: return readString(v, key.texture);
        case TrackProperty::Color:
            if (!readColor(v, c)) return false;
            key.value = {float(c.r), float(c.g), float(c.b)};
            return true;
    }
    return false;
}

// True and false, or two file names, have nothing in between, so these tracks hold each key until
// the next.
bool steps(TrackProperty p) { return p == TrackProperty::Visible || p == TrackProperty::Texture; }

}  // namespace

// Members may come in any order: each fills its own part, and lastFrame grows as a maximum over
// animations and tracks.
TimelineSpec DocumentReader::readTimeline(const json_t* value) {
    TimelineSpec timeline;
    if (!json_is_object(value)) {
        warn("timeline", "must be a JSON object; the file has no timeline");
        return timeline;
    }
    const char* key = nullptr;
    json_t* member = nullptr;
    json_object_foreach(const_cast<json_t*>(value), key, member) {
        if (std::strcmp(key, "fps") == 0) {
            float fps = 0.0f;
            // readNumber also accepts zero and negative numbers down to -kMaxFrameRate, hence the
            // second test. Reading into a local keeps the default rate when the value is refused.
            if (readNumber(member, kMaxFrameRate, fps) && fps > 0.0f) {
                timeline.fps = fps;
            } else {
                rejectMember("timeline", "fps", "a frame rate above 0 and at most 1000; 60 is used");
            }
        } else if (std::strcmp(key, "animations") == 0) {
            readAnimations(member, timeline);
        } else if (std::strcmp(key, "tracks") == 0) {
            readTracks(member, timeline);
        } else if (!isComment(key)) {
            warn("timeline", "unknown member '%s' is ignored", key);
        }
    }
    return timeline;
}

void DocumentReader::readAnimations(const json_t* value, TimelineSpec& timeline) {
    if (!json_is_object(value)) {
        rejectMember("timeline", "animations", "an object of name: [start, end]");
        return;
    }
    const char* name = nullptr;
    json_t* range = nullptr;
    json_object_foreach(const_cast<json_t*>(value), name, range) {
        AnimationSpec a{name, 0, 0};
        // The length is checked before the elements are read. Equal ends such as [5, 5] pass as a
        // one-frame animation; [20, 10] is left out.
        bool ok = json_is_array(range) && json_array_size(range) == 2 &&
                  readInt(json_array_get(range, 0), 0, kMaxTimelineFrame, a.start) &&
                  readInt(json_array_get(range, 1), 0, kMaxTimelineFrame, a.end);
        if (!ok || a.end < a.start) {
            warn("timeline/animations", "'%s' must be [start, end] frames, 0 <= start <= end <= %d; it is left out",
                 name, kMaxTimelineFrame);
            continue;
        }
        // Raised after the check, so a refused range does not lengthen the timeline.
        timeline.lastFrame = std::max(timeline.lastFrame, a.end);
        timeline.animations.push_back(std::move(a));
    }
}

void DocumentReader::readTracks(const json_t* value, TimelineSpec& timeline) {
    if (!json_is_object(value)) {
        rejectMember("timeline", "tracks", "an object of node name: tracks");
        return;
    }
    const char* node = nullptr;
    json_t* tracks = nullptr;
    json_object_foreach(const_cast<json_t*>(value), node, tracks) readNodeTracks(tracks, node, timeline);
}

void DocumentReader::readNodeTracks(const json_t* value, const std::string& node, TimelineSpec& timeline) {
    std::string where = "timeline/tracks/" + node;
    // An empty name is refused as well, since it could not identify a node.
    if (!json_is_object(value) || node.empty()) {
        warn(where, "a node's tracks must be an object of property: keys; they are left out");
        return;
    }
    const char* key = nullptr;
    json_t* keys = nullptr;
    json_object_foreach(const_cast<json_t*>(value), key, keys) {
        if (isComment(key)) continue;
        const PropertyRule* rule = propertyRule(key);
        if (!rule) {
            warn(where, "unknown property '%s' is ignored", key);
            continue;
        }
        // Starts linear unless the property is one that steps; readTrack may still turn blending
        // off.
        Track track{node, rule->property, !steps(rule->property), {}};
        readTrack(keys, track, where + "/" + key);
        // A track whose keys were all refused is dropped, so back() below is valid and the
        // timeline gets no track without keys.
        if (track.keys.empty()) continue;
        // readTrack leaves the keys sorted, so the last one has the highest frame.
        timeline.lastFrame = std::max(timeline.lastFrame, track.keys.back().frame);
        timeline.tracks.push_back(std::move(track));
    }
}

// Accepts a bare array of keys or an object with "keys" and an optional "step". In the object form
// a missing "keys" gives null, which fails the array test below and is reported there.
void DocumentReader::readTrack(const json_t* value, Track& track, const std::string& where) {
    const json_t* keys = value;
    if (json_is_object(value)) {
        keys = json_object_get(value, "keys");
        bool step = false;
        const json_t* flag = json_object_get(value, "step");
        if (flag && !readBool(flag, step)) rejectMember(where, "step", "true or false");
        // The flag can switch blending off but not on: "step": false on a visible or texture track
        // changes nothing.
        if (step) track.linear = false;
    }
    if (!json_is_array(keys)) {
        warn(where, "keys must be an array of [frame, value]; the track is left out");
        return;
    }
    // A bad key is left out by itself and the others are kept.
    for (size_t i = 0; i < json_array_size(keys); ++i) readKey(json_array_get(keys, i), track, where);
    // Playback searches keys by frame, so they must be in order whatever the file's order was. The
    // sort is stable: of two keys on frame 10, the one written later stays last and is the one
    // held there.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
}

// The frame is checked before the value, so a warning about the value can name its frame. The key
// is added once both are good.
bool DocumentReader::readKey(const json_t* value, Track& track, const std::string& where) {
    Keyframe key;
    bool ok = json_is_array(value) && json_array_size(value) == 2 &&
              readInt(json_array_get(value, 0), 0, kMaxTimelineFrame, key.frame);
    if (!ok) {
        warn(where, "a key must be [frame, value] with a frame 0-%d; it is left out", kMaxTimelineFrame);
        return false;
    }
    if (!readValue(track.property, json_array_get(value, 1), key)) {
        warn(where, "the value at frame %d must be %s; the key is left out", key.frame, expectFor(track.property));
        return false;
    }
    track.keys.push_back(std::move(key));
    return true;
}

}  // namespace loom::csb
