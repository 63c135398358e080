/*
 * Forwards to the main menu and the promotion downloader, so the splash can use both without
 * including their headers.
 */
#include "shell/SplashNext.h"

#include "promo/Promotion.h"
#include "shell/MainMenu.h"

loom::Scene* sceneAfterSplash() { return MainMenu::createScene(); }
void startPromotionDownloads() { Promotion::instance()->callForLinks(); }
