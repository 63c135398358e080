#pragma once
// Level 2's piece of the built-in autoplay: the floor swept, two measurings, the book,
// the card machine, four tools in the box, the screw, a cover on the table, then the
// level-end panel, left by its next into level 3.

inline constexpr const char* kCleaningAutoplay = R"(# level 2: cleaning the shop
until GamePlaySceneCleaning ready within 5
# the broom is ready 6.66 s after the fade
wait 6.8
down @broom
move @dirt
# 246 strokes over the dirt sweep the floor clean
wiggle @dirt 245
up @dirt
wait 5.6
tap @mBtn
wait 6.1
tap @mBtn
wait 12.6
tap @book
wait 0.7
tap @book
wait 0.7
tap @book
wait 4.8
tap @pay
wait 0.4
tap @pay
wait 0.4
tap @pay
wait 3.3
tap @btns/btn_0
wait 1
drag @toolBox/item_0 @touchLoc 5
drag @toolBox/item_1 @touchLoc 5
drag @toolBox/item_2 @touchLoc 5
drag @toolBox/item_3 @touchLoc 5
wait 2.1
tap @btns/btn_1
wait 1.1
tap @machineR/screw
wait 4.6
tap @btns/btn_2
wait 0.7
tap @btns/item_2
wait 1.3
tap @btns/tickBtn
# the panel pops in 1.66 s after the tick and takes touches 2.3 s later
wait 4.1
tap @next_btn
until GamePlaySceneStitching ready within 5
)";
