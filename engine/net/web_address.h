#pragma once
// Which addresses the network layer will fetch: http and https only.

#include <string>
#include <string_view>

namespace loom {

// Empty when `url` is a well-formed http or https address (scheme in any case);
// otherwise why it will not be fetched.
std::string webAddressProblem(std::string_view url);

}  // namespace loom
