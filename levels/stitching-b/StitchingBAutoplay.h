#pragma once
// Level 4's piece of the built-in autoplay: the fabric sprayed, ironed, chalked and cut,
// the seam sewn in two presses, an item of every category on the shirt, the tick, then
// the level-end panel, left by its next into level 5.

inline constexpr const char* kStitchingBAutoplay = R"(# level 4: stitching a shirt
until GamePlaySceneStitchingB ready within 5
wait 3.6
tap @btns/btn_0
wait 5.1
down @btns/btn_1
move @stitchPop
wiggle @stitchPop 245
up @stitchPop
wait 0.3
down @btns/btn_2
move @stitchPop
wiggle @stitchPop 245
up @stitchPop
wait 0.9
tap @stitchPop
wait 5.1
tap @stitchPop
wait 4.8
tap @stitchPop
# the seam runs only while the finger presses: two presses of about 4 s in all
wait 6.1
down @stitchPop
wait 2
up @stitchPop
wait 1
down @stitchPop
wait 2.1
up @stitchPop
wait 2.6
# each tab opens its category (and flips the page); one item from each
tap @btns/btn_3
wait 1.1
tap @btns/color_7
wait 1.8
tap @btns/btn_4
wait 1.1
tap @btns/color_1
wait 1.8
tap @btns/btn_5
wait 1.1
tap @btns/color_9
wait 1.8
tap @btns/btn_6
wait 1.1
tap @btns/color_2
wait 1.8
tap @btns/tickBtn
# the panel pops in 1 s after the tick and takes touches 2.3 s later
wait 3.6
tap @next_btn
until GamePlaySceneJeweleryMaking ready within 5
)";
