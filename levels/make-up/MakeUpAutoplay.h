#pragma once
// Level 8's piece of the built-in autoplay, from level 7's panel: every category
// opened, a page flipped up and back down, one item of each category picked (the
// eyelids from page 1), then next into level 9.

inline constexpr const char* kMakeUpAutoplay = R"(# level 8: make-up
until GamePlaySceneMakeUp ready within 5
# the gate opens 2.5 s after the fade
wait 2.6
tap @btn_0
wait 0.4
tap @grid/arrowup
tap @grid/arrowDown
tap @grid/#002
wait 0.4
tap @btn_1
wait 0.4
tap @grid/#104
wait 0.4
tap @btn_2
wait 0.4
tap @grid/#201
wait 0.4
tap @btn_3
wait 0.4
tap @grid/#305
wait 0.4
tap @btn_4
wait 0.4
tap @grid/arrowup
tap @grid/#413
wait 1.2
tap @next
until GamePlaySceneDressUp ready within 5
)";
