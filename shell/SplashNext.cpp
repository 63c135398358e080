#include "shell/SplashNext.h"

// The main menu and the promotion downloader come with their own screens; until
// then the splash stays where it is.
loom::Scene* sceneAfterSplash() { return nullptr; }
void startPromotionDownloads() {}
