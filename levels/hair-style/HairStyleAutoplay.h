#pragma once
// Level 7's piece of the built-in autoplay: shampoo, rubbing, shower, towel, scissors,
// dryer, both curlers, two hair designs and the tick, then the level-end panel, left by
// its next into level 8.

inline constexpr const char* kHairStyleAutoplay = R"(# level 7: the hairdresser
until GamePlaySceneHairStyle ready within 5
# the soap is ready 2 s after the fade, touches count from 2.5 s
wait 2.6
tap @button0
wait 7.8
# 246 strokes over her head rub the foam in
down @handRub
move @rect
wiggle @rect 245
up @rect
wait 0.6
tap @button2
wait 6.8
# 241 strokes dry her hair
down @button1
move @rect
wiggle @rect 240
up @rect
wait 1.6
tap @scissor
wait 7.6
tap @dryer
wait 8.1
drag @roller1 @rect 5
wait 1.1
drag @roller2 @rect 5
# the curls are set 3 s later, the grid comes 0.5 s after them and takes 1 s
wait 4.7
tap @grid/2
wait 0.5
tap @grid/4
wait 0.5
tap @grid/tick
# the panel pops in 0.33 s after the tick and takes touches 2.3 s later; its next starts level 8
wait 2.8
tap @next_btn
until GamePlaySceneMakeUp ready within 5
)";
