// PNG files from 8-bit RGBA rows, for the tools that write images (the frame job, the icons).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pngfile {

struct PngOptions {
    bool alpha = true;         // false: the fourth byte of every pixel is dropped (an RGB file)
    int compressionLevel = 6;  // zlib's 0 (none) to 9 (smallest)
};

// Writes width x height pixels of 4 bytes, row after row from the top; false with `error` set
// (when given) naming the file when it cannot.
bool writeRgba(const std::filesystem::path& path, const std::uint8_t* rgba, int width, int height,
               const PngOptions& options, std::string* error);

}  // namespace pngfile
