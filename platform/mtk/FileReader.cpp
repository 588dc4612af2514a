/*
 * Passes the renderer's request unchanged to the process plumbing's regular-file reader.
 */
#include "platform/mtk/FileReader.h"

#include "platform/system/process/RegularFile.h"

namespace mtk {

bool readFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
              std::string& error) {
    return sys::readRegularFile(path, maxBytes, bytes, error);
}

}  // namespace mtk
