// What the fuzz targets share: an input that stands for several files, and a private scratch
// folder the loaders read those files from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/mtl/Device.h"

namespace fuzz {

// Inputs that stand for several files hold them one after the other, each ended by this line (the
// last one may leave it out). make-corpus.py packs seeds the same way.
inline constexpr std::string_view kFileSeparator = "\n--next file--\n";

std::vector<std::string_view> splitFiles(const std::uint8_t* data, std::size_t size);

// A folder of this process under $TMPDIR, removed at exit. Each input's files are written through
// it and removed by the next input's first call, so that no input sees another's files. Folders
// stay: making and scanning them would cost more than the loaders under test.
class Scratch {
public:
    // Removes the files the previous input wrote; returns the folder.
    static const std::filesystem::path& begin();
    // Writes `bytes` to the relative path, making its folders; false when that fails (the input
    // is then skipped).
    static bool write(const std::filesystem::path& relative, std::string_view bytes);
    // Marks a file the code under test made, to be removed with the written ones.
    static void track(const std::filesystem::path& path);
};

// One null device for the whole run: textures and buffers keep their bytes in memory.
mtl::Device& nullDevice();

}  // namespace fuzz
