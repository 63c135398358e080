#pragma once
// What the hosts feed into the engine: touches, the back key, the Java side's calls
// and the script's captures. Each is delivered in the next frame.

#include <string>

#include "engine/core/geometry.h"

namespace loom::host {

enum class TouchKind { Down = 0, Move = 1, Up = 2, Cancel = 3 };

void feedTouch(TouchKind kind, Vec2 designPoint);
void feedBack();
// The Java host calls the native entry (at the start of the next frame).
void feedHostMessage(const std::string& method, const std::string& paramsJson);
// Draws the next frame into `path` (PNG).
void requestCapture(const std::string& path);

}  // namespace loom::host
