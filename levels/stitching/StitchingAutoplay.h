#pragma once
// Level 3's piece of the built-in autoplay: both fabrics sprayed, ironed, chalked and
// cut, the seams, the pieces, a decoration, the needle and the paint, then the
// level-end panel, left by its next into level 4.

inline constexpr const char* kStitchingAutoplay = R"(# level 3: stitching a dress
until GamePlaySceneStitching ready within 5
# the strip and the first fabric come in; step 0 is ready 3.5 s after the fade
wait 3.6
tap @btns/btn_0
wait 5.1
# 246 strokes of the iron on the popup take the wrinkles away
down @btns/btn_1
move @stitchPop
wiggle @stitchPop 245
up @stitchPop
wait 0.3
down @btns/btn_2
move @stitchPop
wiggle @stitchPop 245
up @stitchPop
# three cuts of 5, 6.8 and 5.66 s, then the second fabric
wait 0.9
tap @stitchPop
wait 5.1
tap @stitchPop
wait 6.9
tap @stitchPop
wait 8.3
tap @btns/btn_3
wait 5.1
down @btns/btn_4
move @stitchPop
wiggle @stitchPop 245
up @stitchPop
wait 0.3
down @btns/btn_5
move @stitchPop
wiggle @stitchPop 245
up @stitchPop
wait 0.9
tap @stitchPop
wait 5.1
tap @stitchPop
wait 3.3
tap @stitchPop
# three seams of 1.66 s each
wait 5.9
tap @stitchPop
wait 1.7
tap @stitchPop
wait 1.7
tap @stitchPop
wait 3.7
# the three pieces onto the form, a decoration and the tick
drag @btns/btn_6 @touchLoc 5
drag @btns/btn_7 @touchLoc 5
drag @btns/btn_8 @touchLoc 5
wait 0.6
tap @btns/color_2
wait 0.3
tap @btns/tickBtn
wait 1.7
# the needle button, the needle, then a paint and 246 brush strokes
tap @btns/btn_9
wait 0.7
tap @stitchPop/needle
wait 7.4
tap @btns/brush_1
wait 1.1
down @btns/brush
move @stitchPop
wiggle @stitchPop 245
up @stitchPop
# the panel pops in 1.3 s after the painting and takes touches 2.3 s later
wait 3.9
tap @next_btn
until GamePlaySceneStitchingB ready within 5
)";
