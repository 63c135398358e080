#pragma once
// What a player sees of the ads in the window, over the picture: a labelled placeholder
// banner in exactly the strip the scene's banner scaling frees at the top, a
// placeholder interstitial over everything from its load request until it is closed,
// and the short note of a link the game asked the desktop to open.

namespace loom {
class Node;
class SdlRenderer;
}  // namespace loom

namespace loom::host {

class JavaStandIn;
class LinkOpener;

void installAdOverlay(SdlRenderer& renderer, JavaStandIn& java, const LinkOpener& links);

// The share of the picture's height that the shown scene frees at its top for the
// banner: a screen layer shrunk from its bottom edge (anchor y 0) by its banner scale.
float bannerShareOf(const Node* scene);

}  // namespace loom::host
