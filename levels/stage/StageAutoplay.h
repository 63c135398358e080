#pragma once
// Level 10's piece of the built-in autoplay: one item of each category, the tick, both
// rings, three balloons, the food and the gift, then the game-end panel's photo, the
// photo scene and its home, back to the main menu, where the run ends.

inline constexpr const char* kStageAutoplay = R"(# level 10: the stage party
until GamePlaySceneStage ready within 5
# the gate opens 2.5 s after the entry transition
wait 2.6
tap @btn0
tap @grid/#2
# closed while the item flies and for 0.5 s after it lands
wait 1.3
tap @btn1
tap @grid/#104
wait 1.3
tap @btn2
tap @grid/#203
wait 1.3
tap @btn3
tap @grid/#301
wait 1.3
tap @grid/tick
wait 3.1
drag @ringBg/r1 @rect 10
wait 2.1
drag @ringBg/r2 @rect 10
wait 4.1
tap @balloonMachine
wait 2.05
tap @balloonMachine
wait 2.05
tap @balloonMachine
wait 4.1
tap @spoon
wait 3.1
tap @cake
wait 2.2
tap @sandwich
wait 2.1
tap @burger
wait 2.1
tap @orange1
wait 5.1
tap @box1
# the game-end panel comes 1 s after the gift and takes touches 2.3 s later
wait 3.5
tap @capture
until GamePlaySceneSnapShot ready within 5
# the photo scene's exit dialog holds the gate for its first 3 s
wait 3.1
tap @home
until MainMenu ready within 5
)";
