#pragma once
// The first scene: shows nothing, writes the launch values of the settings and
// hands over to the splash 0.4 s after it is entered.

#include "promo/loadAd.h"

class Policy : public loadAd {
public:
    static Policy* create();
    static loom::Scene* createScene();

    bool init();
    void onEntryFinished() override;
};
