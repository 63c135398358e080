// Arbitrary bytes as a downloaded image: the header check never reads past the bytes,
// and whatever it lets through declares a size within the bound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/files/image_header.h"

namespace {
void require(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loom::ImageHeader header;
    bool isPng = loom::readPngHeader(data, size, header).empty();
    bool accepted = loom::outsideImageProblem(data, size).empty();
    require(!accepted || isPng);
    if (isPng) require(header.width > 0 && header.height > 0);
    if (accepted) {
        require(header.width <= loom::kMaxOutsideImageSide && header.height <= loom::kMaxOutsideImageSide);
        require(uint64_t{header.width} * header.height <= loom::kMaxOutsideImagePixels);
    }
    return 0;
}
