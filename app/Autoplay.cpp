// The built-in autoplay: the game played from launch, level by level.

#include <string>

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

// Level 1: alarm, brushing, rinse, breakfast, outfit, phone, then the level-end panel.
const char* const kLevel1 = R"(# level 1: wake up
until GamePlaySceneWakeUp ready within 5
wait 4.1
tap @bg/clock
wait 1.6
tap @btns/btn_0
wait 2.1
# 96 strokes on her face finish the brushing
down @btns/btn_1
move @touchLoc
wiggle @touchLoc 95
up @touchLoc
wait 2.3
tap @btns/btn_2
wait 5
drag @btns/btn_4 @touchLoc 5
wait 2.1
drag @btns/btn_3 @touchLoc 5
wait 2.1
drag @btns/btn_5 @touchLoc 5
wait 3.8
tap @touchLoc
tap @touchLoc
wait 0.3
tap @bg/cabnet/tickBtn
wait 2.8
tap @mobile
wait 1.1
tap @mobile
wait 6.1
# the panel takes touches 2.3 s after it pops in; home leads to the level map
wait 2.5
tap @home
until GamePlaySceneSelection ready within 5
wait 1
)";

}  // namespace

std::string gameAutoplayScript() { return std::string(kLaunch) + kMapToLevel1 + kLevel1; }
