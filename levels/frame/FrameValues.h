#pragma once
// What one screen gives the scene frame: its level number, voice-over, where the frame's
// buttons go, where home and next lead, and how it goes on after a photo. A level's
// values are one constant in its own file; everything else of the frame is shared.

#include <optional>

#include "engine/core/geometry.h"
#include "engine/core/scene.h"

// After the photo the level either hands over to the photo scene or stays and goes on.
enum class AfterPhoto { PhotoScene, Resume };
// Where a taken photo shows: on the overlay's "pic", or as a copy that shrinks away to
// a corner (the jewellery level).
enum class PhotoShows { Overlay, ShrinksAway };

using SceneFactory = loom::Scene* (*)();

struct FrameValues {
    // 1-10 for the levels; 0 for a screen on the frame that is no level (the level map).
    int level = 0;
    // Played when the entry transition has finished; null for none.
    const char* voiceOver = nullptr;

    loom::Vec2 home{60.0f, 860.0f};
    loom::Vec2 capture{60.0f, 780.0f};
    // The capture button always enters at scale 0; most levels also hide it.
    bool captureHidden = true;
    loom::Vec2 next{580.0f, 860.0f};
    // False: the next button keeps scale 0 for good (the last level has no next).
    bool nextShown = true;
    loom::Vec2 soundButton{150.0f, 860.0f};
    // The level map adds its sound button after its intro instead.
    bool soundButtonAtEntry = true;

    // Home leads here; null: the level map.
    SceneFactory homeScene = nullptr;
    // Next leads here, after writing nextLevelIndex under "cLevel" (-1: nothing written).
    SceneFactory nextScene = nullptr;
    int nextLevelIndex = -1;

    AfterPhoto afterPhoto = AfterPhoto::PhotoScene;
    // A taken photo: "snap" on the overlay or not, how long the gate stays closed before
    // the after-photo step (a failed capture always waits 0.2 s), and where it shows.
    bool photoSnaps = true;
    double photoGateSeconds = 3.5;
    PhotoShows photoShows = PhotoShows::Overlay;
    loom::Vec2 photoShrinksTo{480.0f, -130.0f};
    // The level map asks for no interstitial.
    bool requestsInterstitial = true;

    // The item flight's flying copy: its scale at the thumbnail and at the target.
    float flightStartScale = 0.3f;
    float flightEndScale = 0.6f;
    // Where the copy lands, in the layer's space: the target's place when unset.
    std::optional<loom::Vec2> flightLandsAt = std::nullopt;
    // "applyItem.mp3" at take-off and the gate closed until flightGateSeconds after the
    // landing; the copy goes when the gate opens (then flightSettled). Without it the
    // gate stays open and the copy goes at the landing.
    bool flightClosesGate = false;
    double flightGateSeconds = 0.5;

    // Level n of the day: its voice-over "play_<n-1>.mp3", and next leads to `nextScene`
    // with n written under "cLevel" (the index of the level after it).
    static FrameValues forLevel(int n, SceneFactory nextScene);
};
