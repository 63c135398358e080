#pragma once
// Ready-made validators for downloads.

#include "engine/net/downloader.h"

namespace loom {

// Rejects a file that does not start with the PNG signature (an error page served as
// 200, a truncated proxy reply), so it never lands where a texture is loaded from.
DownloadValidator requirePngSignature();

// A PNG whose header declares at most 2048 x 2048 pixels (see engine/files/image_header.h):
// an image that would take gigabytes to decode is refused before anyone decodes it.
DownloadValidator requireBoundedPng();

}  // namespace loom
