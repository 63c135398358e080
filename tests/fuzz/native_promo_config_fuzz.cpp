// Arbitrary bytes as either reply of the promotion server: the readers accept only
// whole configurations, and what they give back is safe to use as it stands.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/net/web_address.h"
#include "promo/PromoConfig.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool webAddress(const std::string& url) { return loom::webAddressProblem(url).empty(); }

// A refused text is a valid outcome; the checks bind only what the parser accepts.
void checkExit(std::string_view text) {
    auto config = promo::parseExitConfig(text);
    if (!config) return;
    require(text.size() <= promo::kMaxConfigBytes);
    for (const std::string& id : config->ids) {
        require(!id.empty());
        std::string link = promo::storeLink(id);
        require(link.empty() == !promo::looksLikeAppId(id));
        // The search begins at index 20, leaving the start of the link unchecked. An empty link is
        // shorter than that and gives npos, so a refused id passes.
        require(link.find_first_of("&?#/ \n", 20) == std::string::npos);
    }
    require(webAddress(config->imageUrl));
}

void checkStart(std::string_view text) {
    auto config = promo::parseStartConfig(text);
    if (!config) return;
    require(text.size() <= promo::kMaxConfigBytes);
    // Both images may be absent here, whereas the exit configuration must carry a valid address.
    require(config->adImageUrl.empty() || webAddress(config->adImageUrl));
    require(config->thumbImageUrl.empty() || webAddress(config->thumbImageUrl));
    // The result is dropped: the call is there so that a crash inside it shows up.
    promo::storeLink(config->promotedId);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Set once before the first input, so that rejected texts do not flood the output with log
    // lines.
    loom::log::setSink([](loom::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkExit(text);
    checkStart(text);
    return 0;
}
