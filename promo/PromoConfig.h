#pragma once
// The two texts the promotion server sends, read defensively: whatever is short, odd or
// too big is a failed reply, never a crash or a read past the text.
//
// Exit configuration: "<ids>" id0 "," id1 "," id2 "," id3 "</ids>" "<img>" address "</img>".
// Start configuration: "name=value" fields separated by "|"; by position: promotion
// switch, new-apps switch, useCase, load, show, promotion image address, new-apps
// image address, promoted app id (the last three may be left out or empty).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace promo {

// Longer replies are refused outright.
inline constexpr size_t kMaxConfigBytes = 64 * 1024;

inline constexpr const char* kExitConfigPath = "/lumenkite_extra/universal/back_exit.xml";
inline constexpr const char* kStartConfigPath = "/lumenkite_extra/universal/start_universal_portrait.txt";
inline constexpr const char* kConfigTag = "Get Response";
inline constexpr long kConnectTimeoutSeconds = 4;

// Our own store page, for "rate us".
inline constexpr const char* kGameStoreId = "com.lumenkite.RunwayDreamsAtelier";

struct ExitConfig {
    // The exit image's tiles: row 0 holds ids[0] and ids[1], row 1 ids[2] and ids[3].
    std::array<std::string, 4> ids;
    std::string imageUrl;  // always http or https
};

struct StartConfig {
    bool promotionOn = false;
    bool newAppsOn = false;
    int useCase = 0;
    int load = 0;
    int show = 0;
    std::string adImageUrl;     // empty, or http / https
    std::string thumbImageUrl;  // empty, or http / https
    std::string promotedId;     // as sent; check it with looksLikeAppId before use
};

std::optional<ExitConfig> parseExitConfig(std::string_view text);
std::optional<StartConfig> parseStartConfig(std::string_view text);

// Letters, digits, "_" and "." only (and not too long): safe inside a store link.
bool looksLikeAppId(std::string_view id);
// "market://details?id=" + id, or "" when the id does not look like an application id.
std::string storeLink(std::string_view id);

// The server's address for `path`; "" when no server is set (then nothing is requested).
std::string promoAddress(std::string_view base, std::string_view path);

}  // namespace promo
