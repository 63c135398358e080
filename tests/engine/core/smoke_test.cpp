/*
 * Checks that a two second delay holds back the call behind it: none after 1.9 seconds, exactly
 * one three frames later.
 */
#include "support/engine_fixture.h"
#include "engine/actions/action.h"

using namespace loom;

class Smoke : public loom::testing::EngineTest {};

TEST_F(Smoke, DelayThenCallFiresAfterItsTime) {
    Node* n = make<Node>();
    stage()->addChild(n);
    int calls = 0;
    n->run(new Sequence({new Delay(2.0), new Call([&] { ++calls; })}));
    advance(1.9);
    EXPECT_EQ(calls, 0);
    frames(3);
    EXPECT_EQ(calls, 1);
}
