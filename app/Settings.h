#pragma once
// Every persistent key the game reads or writes, with its type and the default it is
// read with. No other file spells a key as a bare string.

#include <string>

#include "engine/store/store.h"

namespace settings {

template <typename T>
struct Key;

template <>
struct Key<bool> {
    const char* name;
    bool fallback;
    bool get() const { return loom::Store::instance().getBool(name, fallback); }
    void set(bool v) const { loom::Store::instance().setBool(name, v); }
};

template <>
struct Key<int> {
    const char* name;
    int fallback;
    int get() const { return loom::Store::instance().getInt(name, fallback); }
    void set(int v) const { loom::Store::instance().setInt(name, v); }
};

template <>
struct Key<std::string> {
    const char* name;
    const char* fallback;
    std::string get() const { return loom::Store::instance().getString(name, fallback); }
    void set(const std::string& v) const { loom::Store::instance().setString(name, v); }
};

// 0-based level index the level map points at (0 = level 1 ... 9 = level 10).
inline constexpr Key<int> cLevel{"cLevel", 0};
// The scene-touch gate: while false, every screen refuses new touches.
inline constexpr Key<bool> touchState{"touchState", true};
// Background music audible; read without a default (absent reads false).
inline constexpr Key<bool> soundState{"soundState", false};
// Reserved effect setting; nothing depends on it.
inline constexpr Key<bool> effectState{"effectState", false};
inline constexpr Key<bool> isAdLoaded{"isAdLoaded", false};
inline constexpr Key<bool> firstStart{"firstStart", false};
inline constexpr Key<bool> firstLoad{"firstLoad", false};
// The main menu is the running scene.
inline constexpr Key<bool> isOnMain{"isOnMain", false};
// A promotion panel covers the main menu.
inline constexpr Key<bool> isAdShowing{"isAdShowing", false};
inline constexpr Key<bool> bannerAllowed{"bannerAllowed", false};
// A banner size is known.
inline constexpr Key<bool> scaleY{"scaleY", false};
// Banner height reported by the host, in screen pixels.
inline constexpr Key<int> adData{"adData", 0};
// An interstitial is being loaded.
inline constexpr Key<bool> isOnLoading{"isOnLoading", false};
// Interstitial timing variant (1, 2 or 3), loading-bar seconds, request delay.
inline constexpr Key<int> useCase{"useCase", 2};
inline constexpr Key<int> load{"load", 5};
inline constexpr Key<int> show{"show", 1};
// Promotion images are being downloaded.
inline constexpr Key<bool> laodingImages{"laodingImages", false};
inline constexpr Key<bool> downloadAdImageComplete{"downloadAdImageComplete", false};
inline constexpr Key<bool> downloadExitImageComplete{"downloadExitImageComplete", false};
inline constexpr Key<bool> downloadThumbImageComplete{"downloadThumbImageComplete", false};
// Last start-rules and exit-rules replies from the promotion server.
inline constexpr Key<std::string> rulesMetaResponce{"rulesMetaResponce", "NULL"};
inline constexpr Key<std::string> rulesExitMetaResponce{"rulesExitMetaResponce", "NULL"};
// Local paths of the downloaded promotion images.
inline constexpr Key<std::string> exitImagePath{"exitImagePath", "NULL"};
inline constexpr Key<std::string> adImagePath{"adImagePath", "NULL"};
inline constexpr Key<std::string> newImagePath{"newImagePath", "NULL"};

}  // namespace settings
