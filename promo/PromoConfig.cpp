/*
 * Turns the promotion server's two replies into structs and builds the addresses for requests and
 * store pages. Both parsers first check the raw bytes, then cut the text into views and convert
 * the pieces; they return nothing at the first piece that does not fit, so callers never see a
 * half-filled result. The views point into the caller's text, and strings are copied out just for
 * the result.
 */
#include "promo/PromoConfig.h"

#include <vector>

#include "engine/net/web_address.h"

namespace promo {

namespace {

constexpr size_t kMaxAppIdLength = 255;
constexpr size_t kStartFields = 5;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// What a text file from the server may hold: no NULs or other control bytes.
bool plausibleText(std::string_view text) {
    if (text.empty() || text.size() > kMaxConfigBytes) return false;
    for (char c : text) {
        // Plain char may be signed: without the cast, UTF-8 bytes from 0x80 up would be negative
        // and count as control bytes.
        auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !isSpace(c)) || u == 0x7F) return false;
    }
    return true;
}

std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> pieces;
    size_t from = 0;
    for (size_t at = s.find(separator); at != std::string_view::npos; at = s.find(separator, from)) {
        pieces.push_back(s.substr(from, at - from));
        from = at + 1;
    }
    // Empty pieces are kept so that positions hold: "a,,b" gives three pieces, and a trailing
    // separator gives an empty last one.
    pieces.push_back(s.substr(from));
    return pieces;
}

// The text between `open` and `close`, both found after `from`; `from` moves past `close`.
std::optional<std::string_view> between(std::string_view text, std::string_view open, std::string_view close,
                                        size_t& from) {
    size_t start = text.find(open, from);
    if (start == std::string_view::npos) return std::nullopt;
    start += open.size();
    size_t end = text.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    from = end + close.size();
    return text.substr(start, end - start);
}

// A plain decimal of at most nine digits, so it always fits an int.
std::optional<int> parseInt(std::string_view s) {
    bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    // Nine digits reach 999999999 at most, so value * 10 below cannot overflow. A lone "-" is
    // empty by now and is refused.
    if (s.empty() || s.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

bool webAddressOrEmpty(std::string_view url) { return url.empty() || loom::webAddressProblem(url).empty(); }

// The values of the fields, by position; nothing when a field has no "=".
std::optional<std::vector<std::string_view>> fieldValues(std::string_view text) {
    std::vector<std::string_view> values;
    for (std::string_view field : split(text, '|')) {
        // The first "=" splits the field, so "img=a?x=1" gives "a?x=1". A trailing "|" makes a
        // last field without "=", which refuses the whole text.
        size_t eq = field.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        values.push_back(trim(field.substr(eq + 1)));
    }
    return values;
}

}  // namespace

std::optional<ExitConfig> parseExitConfig(std::string_view text) {
    if (!plausibleText(text)) return std::nullopt;
    size_t from = 0;
    auto ids = between(text, "<ids>", "</ids>", from);
    if (!ids) return std::nullopt;
    // The search goes on from behind the closing ids tag, so an image placed before the ids is not
    // found.
    auto image = between(text, "<img>", "</img>", from);
    if (!image) return std::nullopt;

    std::vector<std::string_view> pieces = split(*ids, ',');
    if (pieces.size() != 4) return std::nullopt;
    ExitConfig config;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string_view id = trim(pieces[i]);
        if (id.empty()) return std::nullopt;
        config.ids[i] = std::string(id);
    }
    std::string_view url = trim(*image);
    // webAddressOrEmpty lets an empty address pass, but the exit image is required.
    if (url.empty() || !webAddressOrEmpty(url)) return std::nullopt;
    config.imageUrl = std::string(url);
    return config;
}

std::optional<StartConfig> parseStartConfig(std::string_view text) {
    if (!plausibleText(text)) return std::nullopt;
    auto values = fieldValues(trim(text));
    // This check is what makes v[0] to v[4] valid below.
    if (!values || values->size() < kStartFields) return std::nullopt;
    const std::vector<std::string_view>& v = *values;
    auto useCase = parseInt(v[2]), load = parseInt(v[3]), show = parseInt(v[4]);
    if (!useCase || !load || !show) return std::nullopt;

    StartConfig config;
    // Any other value, "ON" or "1" included, means off.
    config.promotionOn = v[0] == "on";
    config.newAppsOn = v[1] == "on";
    config.useCase = *useCase;
    config.load = *load;
    config.show = *show;
    // Fields left out at the end read as empty: "a=on|b=off|c=1|d=2|e=3" gives the first switch
    // on, the second off, the numbers 1, 2 and 3, and three empty strings.
    auto optional = [&v](size_t i) { return i < v.size() ? v[i] : std::string_view{}; };
    if (!webAddressOrEmpty(optional(5)) || !webAddressOrEmpty(optional(6))) return std::nullopt;
    config.adImageUrl = std::string(optional(5));
    config.thumbImageUrl = std::string(optional(6));
    config.promotedId = std::string(optional(7));
    return config;
}

bool looksLikeAppId(std::string_view id) {
    if (id.empty() || id.size() > kMaxAppIdLength) return false;
    for (char c : id) {
        // Characters such as "&" and "/" are refused, so an id cannot add parameters to the store
        // link.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string storeLink(std::string_view id) {
    if (!looksLikeAppId(id)) return {};
    return "market://details?id=" + std::string(id);
}

std::string promoAddress(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    if (base.empty()) return {};
    // The configuration paths start with "/", so "host//" and "/a.txt" give "host/a.txt".
    return std::string(base) + std::string(path);
}

}  // namespace promo
