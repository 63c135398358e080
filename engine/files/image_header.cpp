/*
 * Decides from the first 33 bytes of a PNG whether the size it declares is acceptable. The path
 * overloads read those bytes from disk and hand them to the same parser as the in-memory ones. The
 * parser checks signature, chunk and checksum before it believes the width and height, and only
 * then is the size held against the bounds. The checks return an empty string for success and a
 * reason otherwise, so a parse failure passes straight through to the caller.
 */
#include "engine/files/image_header.h"

#include <cstdio>
#include <cstring>

namespace loom {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, then the IHDR chunk: length, type, 13 bytes of data, CRC.
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 13 + 4;

uint32_t bigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t crc32(const unsigned char* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string sizeProblem(const ImageHeader& h) {
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
    uint64_t pixels = uint64_t{h.width} * h.height;
    if (h.width <= kMaxOutsideImageSide && h.height <= kMaxOutsideImageSide && pixels <= kMaxOutsideImagePixels) {
        return {};
    }
    return std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels is above " +
           std::to_string(kMaxOutsideImageSide) + " x " + std::to_string(kMaxOutsideImageSide);
}

}  // namespace

std::string readPngHeader(const unsigned char* data, size_t size, ImageHeader& out) {
    if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return "not a PNG";
    }
    if (size < kHeaderBytes) return "the PNG header is cut short";
    const unsigned char* chunk = data + 8;
    if (bigEndian(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return "the PNG does not start with its header";
    // The CRC covers the type and the data but not the length: 17 bytes from chunk + 4, with the
    // stored value at chunk + 21.
    if (crc32(chunk + 4, 4 + 13) != bigEndian(chunk + 8 + 13)) return "the PNG header is damaged";
    uint32_t width = bigEndian(chunk + 8);
    uint32_t height = bigEndian(chunk + 12);
    // The format allows 1 to 2^31 - 1 in each direction.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return "the PNG has no valid size";
    // Written only here, so a refused header leaves the caller's value untouched.
    out = {width, height};
    return {};
}

std::string readPngHeaderOfFile(const std::string& path, ImageHeader& out) {
    unsigned char head[kHeaderBytes] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "the file could not be read";
    // A file under 33 bytes gives a smaller count, which readPngHeader turns down.
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return readPngHeader(head, got, out);
}

std::string outsideImageProblem(const std::string& path) {
    ImageHeader header;
    std::string why = readPngHeaderOfFile(path, header);
    return why.empty() ? sizeProblem(header) : why;
}

std::string outsideImageProblem(const unsigned char* data, size_t size) {
    ImageHeader header;
    std::string why = readPngHeader(data, size, header);
    return why.empty() ? sizeProblem(header) : why;
}

}  // namespace loom
