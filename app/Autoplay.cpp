// The built-in autoplay: the game played from launch, level by level.

#include <string>

#include "levels/cleaning/CleaningAutoplay.h"
#include "levels/dress-up/DressUpAutoplay.h"
#include "levels/hair-style/HairStyleAutoplay.h"
#include "levels/jewellery/JeweleryMakingAutoplay.h"
#include "levels/make-up/MakeUpAutoplay.h"
#include "levels/spa/SpaAutoplay.h"
#include "levels/stage/StageAutoplay.h"
#include "levels/stitching-b/StitchingBAutoplay.h"
#include "levels/stitching/StitchingAutoplay.h"
#include "levels/wake-up/WakeUpAutoplay.h"

namespace {

// Launch: the settings reset, the splash (no promotion server: it moves on after 6 s),
// then the main menu, whose gate opens 4 s after it is entered.
const char* const kLaunch = R"(# launch
until Policy ready
until Splash ready within 5
until MainMenu ready within 10
wait 4.5
tap @playBtn
)";

// The level map: the huts are ready 1.96 s after the fade, the gate opens at 2.5 s.
const char* const kMapToLevel1 = R"(# the level map
until GamePlaySceneSelection ready within 5
wait 2.6
tap @hut_0
)";

}  // namespace

// Each level's piece lives beside the level; each ends with the following level ready.
std::string gameAutoplayScript() {
    const char* const pieces[] = {
        kLaunch,           kMapToLevel1,        kWakeUpAutoplay,          kCleaningAutoplay,
        kStitchingAutoplay, kStitchingBAutoplay, kJeweleryMakingAutoplay, kSpaAutoplay,
        kHairStyleAutoplay, kMakeUpAutoplay,     kDressUpAutoplay,        kStageAutoplay,
    };
    std::string script;
    for (const char* piece : pieces) script += piece;
    return script;
}
