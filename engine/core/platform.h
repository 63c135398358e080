#pragma once
// What the game asks of the platform beyond drawing and sound: opening a link in
// another application (the store, the privacy page). The host installs the handler;
// without one the link is only logged.

#include <functional>
#include <string>

namespace loom {

class Platform {
public:
    using LinkOpener = std::function<void(const std::string& url)>;
    static void setLinkOpener(LinkOpener opener);
    static void openUrl(const std::string& url);
};

}  // namespace loom
