/*
 * Reads and writes PNG files with libpng. Reading goes through the simplified png_image interface,
 * with beginRead shared by readSize and decode; writing uses the full interface, which allows the
 * compression level and filter to be set. Failures return false and, if the caller passed an error
 * string, fill it.
 */
#include "engine/render/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace loom::png {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Opens the file and reads its header into `image`; on failure frees it and says why.
bool beginRead(const std::string& path, png_image& image, std::string* error) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str())) return true;
    setError(error, image.message);
    png_image_free(&image);
    return false;
}

}  // namespace

bool isPng(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    unsigned char sig[8];
    // A file shorter than the 8 signature bytes fails the read and is no PNG; png_sig_cmp returns
    // 0 on a match.
    return std::fread(sig, 1, sizeof sig, f.get()) == sizeof sig && png_sig_cmp(sig, 0, sizeof sig) == 0;
}

bool readSize(const std::string& path, int& width, int& height, std::string* error) {
    png_image image;
    if (!beginRead(path, image, error)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    // No pixels are read, so the state opened by beginRead has to be freed by hand.
    png_image_free(&image);
    return true;
}

bool decode(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height, std::string* error) {
    rgba.clear();
    png_image image;
    if (!beginRead(path, image, error)) return false;
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it;
    // libpng converts other colour types to it.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows. The call releases the read state itself, so success
    // needs no png_image_free.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        setError(error, image.message);
        png_image_free(&image);
        rgba.clear();
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

bool encode(const std::string& path, const uint8_t* rgba, int width, int height, int zlibLevel,
            std::string* error) {
    if (!rgba || width <= 0 || height <= 0) {
        setError(error, "no pixels");
        return false;
    }
    // Opening empties an existing file, so a later failure leaves an incomplete one at `path`.
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        setError(error, std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also reached when `png` itself is null, which libpng accepts here.
        png_destroy_write_struct(&png, nullptr);
        setError(error, "out of memory");
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // libpng wants non-const row pointers but only reads through them when writing.
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
    // libpng reports its errors by a long jump back here; nothing above owns memory
    // that the jump would skip.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        setError(error, "libpng could not write the image");
        return false;
    }
    png_init_io(png, f.get());
    png_set_compression_level(png, zlibLevel);
    // The Sub filter alone: nearly as small as trying every filter, several times faster.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Taken out of the File so that the result of closing can be checked, which FileCloser
    // ignores. From here each path closes `raw` itself.
    std::FILE* raw = f.release();
    // Buffered bytes may reach the disk only now, so a full disk can first show up in the flush or
    // the close.
    if (std::fflush(raw) != 0 || std::ferror(raw)) {
        std::fclose(raw);
        setError(error, "write failed");
        return false;
    }
    if (std::fclose(raw) != 0) {
        setError(error, "write failed");
        return false;
    }
    return true;
}

}  // namespace loom::png
