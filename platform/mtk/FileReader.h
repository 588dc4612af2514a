#pragma once
// The renderer's way to the program's one reader of files from outside (bundle models, ASTC and
// raw images): the renderer sees only the GPU layer and this view layer, so the reader of the
// process plumbing is handed on here rather than included by the renderer.
// - Same contract as the process reader: a regular file only, checked on the opened descriptor,
//   never a blocking open, at most maxBytes read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mtk {

// The whole file in `bytes`; false with `error` saying why, without the path (the caller names it).
bool readFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
              std::string& error);

}  // namespace mtk
