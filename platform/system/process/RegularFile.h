// The one reader of files the program does not make itself (settings, the bundle's Info.txt, shaders,
// models, textures, the autostart entry), without trusting what the name leads to.
// - Only a regular file is read: the check is made on the opened descriptor, so nothing can be
//   swapped in between, and the open never blocks (a FIFO opens at once and is refused).
// - Each caller caps the size for its file's kind: a longer file (a sparse one of gigabytes) is
//   refused before its bytes are read, and one that grows while it is read stops at the cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sys {

// Reads the whole file into `out` when it is a regular file of at most maxBytes bytes; otherwise
// false with `error` saying why ("it is a FIFO, not a regular file", "it has 2000000 bytes, more
// than the 1048576 allowed", or the system's text), without the path, which the caller names.
bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out, std::string& error);
// The same into bytes, for binary files.
bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                     std::string& error);

}  // namespace sys
