#pragma once
// Level 6's piece of the built-in autoplay: the whole treatment (mask, shower, towel,
// tweezers and the second pluck, cucumbers, pimples, spray and bottle, wax and strip,
// polish), then the level-end panel, left by its next into level 7.

inline constexpr const char* kSpaAutoplay = R"(# level 6: the spa
until GamePlaySceneSpa ready within 5
wait 5.1
# the shelf is in and the brush armed 5 s after the fade; 246 strokes paint the mask
down @btns/btn_0
move @touchLoc
wiggle @touchLoc 245
up @touchLoc
wait 0.6
tap @btns/btn_1
wait 4.8
down @btns/btn_2
move @touchLoc
wiggle @touchLoc 245
up @touchLoc
wait 3
drag @btns/btn_3 @touchLoc 5
wait 2.1
tap @dumy1
wait 2.1
drag @btns/btn_4 @touchLoc 5
wait 7.6
drag @btns/btn_5 @touchLoc 5
wait 3.1
tap @btns/btn_6
wait 2.8
tap @btns/bottle
wait 3.6
down @btns/btn_7
move @btns/box_1
wiggle @btns/box_1 245
up @btns/box_1
wait 5.7
tap @btns/box_1
wait 2.3
down @btns/btn_8
move @btns/box_1
wiggle @btns/box_1 245
up @btns/box_1
wait 8.5
# the panel takes touches 2.3 s after it pops in; its next starts level 7
tap @next_btn
until GamePlaySceneHairStyle ready within 5
)";
