#pragma once
// Level 1's piece of the built-in autoplay: alarm, brushing, rinse, breakfast, outfit,
// phone, then the level-end panel, left by its next into level 2.

inline constexpr const char* kWakeUpAutoplay = R"(# level 1: wake up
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
# the panel takes touches 2.3 s after it pops in; its next starts level 2
wait 2.5
tap @next_btn
until GamePlaySceneCleaning ready within 5
)";
