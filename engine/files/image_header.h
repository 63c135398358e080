#pragma once
// Reads a PNG's size from its header without decoding a pixel, so an image from outside
// the asset pack (a download, a file someone put in the writable directory) can be
// refused before it costs memory: a 1.5 MB file may declare 20000 x 20000 pixels.

#include <cstddef>
#include <cstdint>
#include <string>

namespace loom {

// The largest image taken from outside the asset pack, in either direction and in
// pixels overall.
inline constexpr uint32_t kMaxOutsideImageSide = 2048;
inline constexpr uint64_t kMaxOutsideImagePixels = uint64_t{kMaxOutsideImageSide} * kMaxOutsideImageSide;

struct ImageHeader {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Checks the signature and the IHDR chunk (first, 13 bytes, its CRC) of `data` and reads
// the size. "" and the size when it is a PNG header; otherwise why not.
std::string readPngHeader(const unsigned char* data, size_t size, ImageHeader& out);
// The same for the first bytes of a file.
std::string readPngHeaderOfFile(const std::string& path, ImageHeader& out);

// "" when the file is a PNG within the bound above; otherwise why it is refused
// ("20000 x 20000 pixels is above 2048 x 2048").
std::string outsideImageProblem(const std::string& path);
// The same check on bytes in memory.
std::string outsideImageProblem(const unsigned char* data, size_t size);

}  // namespace loom
