#pragma once
// PNG files through libpng: the size from the header, the pixels decoded straight into
// one RGBA buffer, and writing at a chosen zlib level.

#include <cstdint>
#include <string>
#include <vector>

namespace loom::png {

// True when the file starts with the PNG signature.
bool isPng(const std::string& path);
// Reads only the header; false when the file is not a readable PNG.
bool readSize(const std::string& path, int& width, int& height, std::string* error = nullptr);
// Decodes to RGBA, 8 bits a channel, rows top to bottom; false (rgba empty) on failure.
bool decode(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height,
            std::string* error = nullptr);

// zlib's fastest level: a photo is written in a few milliseconds, a third larger.
constexpr int kFastLevel = 1;
// Writes RGBA pixels (rows top to bottom) to `path` as it is (no temporary file).
bool encode(const std::string& path, const uint8_t* rgba, int width, int height, int zlibLevel,
            std::string* error = nullptr);

}  // namespace loom::png
