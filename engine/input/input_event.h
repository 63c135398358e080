#pragma once
// What the hosts hand to the dispatcher: touches in design points, keys, tilt.

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace loom {

enum class TouchPhase { Down, Move, Up, Cancel };

// One finger. Points are design points (640 x 960, origin lower-left), which is
// also world space: the running scene sits at the origin, unscaled.
struct Touch {
    int id = 0;
    Vec2 location;
    // Where the finger was before this event (the down's own point on the down).
    Vec2 previous;
    // Where the finger went down.
    Vec2 start;

    // The location in `node`'s space, through every transform up to the scene
    // (a shrunk layer shifts what its children are hit at).
    Vec2 locationIn(const Node& node) const { return node.toNodeSpace(location); }
    Vec2 delta() const { return location - previous; }
};

// The desktop maps Escape and Backspace to Back; Android sends its back key.
enum class Key { Back, Menu };

// Name used in traces ("back").
const char* keyName(Key key);
const char* touchPhaseName(TouchPhase phase);

// Device tilt in g along the screen's axes; the desktop never sends any.
struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

}  // namespace loom
