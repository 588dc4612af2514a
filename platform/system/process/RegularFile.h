// Reading a small file the application keeps or ships (its settings, the bundle's Info.txt) without
// trusting what the name leads to. Only a regular file is read: the check is made on the opened
// descriptor, so nothing can be swapped in between, and the open never blocks (a FIFO opens at once
// and is refused). A file longer than its kind can be is refused before its bytes are read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace sys {

// Reads the whole file into `out` when it is a regular file of at most maxBytes bytes; otherwise
// false with `error` saying why ("it is a FIFO, not a regular file", "it has 2000000 bytes, more
// than the 1048576 allowed", or the system's text), without the path, which the caller names.
bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out, std::string& error);

}  // namespace sys
