/*
 * Builds validators that examine a downloaded file on disk and return an empty string to accept it
 * or a reason to refuse it.
 */
#include "engine/net/download_checks.h"

#include <cstdio>
#include <cstring>

#include "engine/files/image_header.h"

namespace loom {

DownloadValidator requirePngSignature() {
    return [](const std::string& path) -> std::string {
        static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        unsigned char head[8] = {};
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return "the file could not be read";
        size_t got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        // A file under 8 bytes fails on the count, before any comparison.
        if (got != sizeof head || std::memcmp(head, kSignature, sizeof head) != 0) return "not a PNG";
        return {};
    };
}

DownloadValidator requireBoundedPng() {
    return [](const std::string& path) { return outsideImageProblem(path); };
}

}  // namespace loom
