#pragma once
// Level 9's piece of the built-in autoplay, from level 8's next: every category opened,
// a page flipped up and back down, one item of each category picked (the shoes from
// page 1), one photo, then next into level 10.

inline constexpr const char* kDressUpAutoplay = R"(# level 9: dressing up
until GamePlaySceneDressUp ready within 5
# the gate opens 2.5 s after the fade; the buttons bounce from 2.67 s
wait 2.8
tap @btn_grid/btn_0
wait 0.4
tap @grid/arrowup
tap @grid/arrowDown
tap @grid/#003
wait 0.4
tap @btn_grid/btn_1
wait 0.4
tap @grid/#101
wait 0.4
tap @btn_grid/btn_2
wait 0.4
tap @grid/#204
wait 0.4
tap @btn_grid/btn_3
wait 0.4
tap @grid/#302
wait 0.4
tap @btn_grid/btn_4
wait 0.4
tap @grid/arrowup
tap @grid/#410
wait 1.2
# the photo , then 3.5 s until the scene takes touches again
tap @capture
wait 3.8
tap @next
until GamePlaySceneStage ready within 5
)";
