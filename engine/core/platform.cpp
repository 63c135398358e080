/*
 * Keeps one process-wide link handler in a function-local static, built on first use, and treats
 * an empty function as no handler.
 */
#include "engine/core/platform.h"

#include "engine/core/log.h"

namespace loom {

namespace {
Platform::LinkOpener& opener() {
    static Platform::LinkOpener o;
    return o;
}
}  // namespace

void Platform::setLinkOpener(LinkOpener o) { opener() = std::move(o); }

void Platform::openUrl(const std::string& url) {
    if (opener()) {
        opener()(url);
    } else {
        log::info("open link (no platform handler): %s", url.c_str());
    }
}

}  // namespace loom
