#pragma once
// What a player sees of the ads in the window: a labelled placeholder banner in the
// strip at the top while a banner is shown, and a placeholder interstitial over
// everything from its load request until it is closed.

namespace loom {
class SdlRenderer;
}

namespace loom::host {

class JavaStandIn;

void installAdOverlay(SdlRenderer& renderer, JavaStandIn& java);

}  // namespace loom::host
