#pragma once
// Level 5's part of the built-in autoplay: from its entry to its level-end panel's next.

// The gate opens 3 s after entry, with the machine armed in the same frame. Stamping
// takes 2.67, 2.33 and 3 + 1 s, the spray 8 + 1 + 1 s, the cutter 7.33 s, the glue
// 3.83 s; the buttons come in 1 s after the big stone is joined. A pick keeps the gate
// closed for 1.2 s. The first pick of the band's category chooses the colour; the
// lock comes 1.75 s after the fourth stone and shows the tick 1.5 s after it closes.
inline constexpr const char* kJeweleryMakingAutoplay = R"(# level 5: jewellery making
until GamePlaySceneJeweleryMaking ready within 5
wait 2.6
tap @machine
wait 2.8
tap @machine
wait 2.5
tap @machine
wait 4.1
tap @spray
wait 10.1
tap @cutter
wait 7.4
tap @glue
wait 3.9
drag @stoneCircle @dummyrect 10
wait 1.7
tap @btn0
tap @grid/#1
wait 1.3
tap @btn3
tap @grid/#302
wait 1.3
tap @btn4
tap @grid/#401
tap @grid/done
wait 0.6
tap @btn4
tap @grid/#402
wait 1.3
tap @grid/done
wait 0.6
drag @bracelateGrid/0 @bracelateBack/0 10
drag @bracelateGrid/1 @bracelateBack/1 10
drag @bracelateGrid/2 @bracelateBack/2 10
drag @bracelateGrid/3 @bracelateBack/3 10
wait 1.9
tap @lockBg/strip
wait 1.6
tap @btn6
tap @grid/up
tap @grid/#611
wait 1.3
tap @tickBtn
wait 1.1
# the panel takes touches 2.3 s after it pops in; its next starts level 6
wait 2.5
tap @next_btn
until GamePlaySceneSpa ready within 5
)";
