/*
 * Streams a caller's 4-byte-per-pixel buffer into a PNG file through libpng, one row at a time,
 * and reports failure through the return value and an optional message instead of throwing. A
 * libpng error jumps back into writeRgba and falls through to the shared cleanup, so once the file
 * is open it is always closed and whatever structures exist are freed.
 */
#include "tools/png/PngWriter.h"

#include <png.h>

#include <cstdio>

namespace pngfile {

bool writeRgba(const std::filesystem::path& path, const std::uint8_t* rgba, int width, int height,
               const PngOptions& options, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = "cannot open " + path.string() + " for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // setjmp returns 0 when first set; a libpng error inside the block below jumps back here with
    // a nonzero value, which clears ok and skips straight to cleanup.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, file);
        png_set_compression_level(png, options.compressionLevel);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     options.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        if (!options.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // rows carry a byte that is not written
        for (int y = 0; y < height; ++y) {
            // Rows keep their 4-byte stride in both modes, so row y starts at y × width × 4 bytes:
            // with width 22, row 3 starts at byte 264.
            png_write_row(png, rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
        }
        png_write_end(png, nullptr);
    }
    // Passing null for a structure that was never made lets this one call free whichever of the
    // two exists.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    const bool closed = std::fclose(file) == 0;
    // A failed close also counts as a failed write, because buffered bytes may not have reached
    // the file.
    if (!(ok && closed) && error) *error = "cannot write " + path.string();
    return ok && closed;
}

}  // namespace pngfile
