#pragma once
// What the splash hands over to, and the promotion downloads it starts.

#include "engine/core/scene.h"

// The main menu's scene.
loom::Scene* sceneAfterSplash();
// Starts the promotion downloader.
void startPromotionDownloads();
