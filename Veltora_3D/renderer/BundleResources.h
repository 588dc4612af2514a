// The application bundle's resources: a folder "resources" next to the executable (tests point it
// at a fixture folder). Files are found by (name, type, directory) as the bundle lookup does: the
// bundle-relative path is directory + "/" + name, then "." + type when a type is given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Veltora_3D/renderer/ResourceFormats.h"

namespace app {

class BundleResources {
public:
    // The folder every lookup starts from.
    static std::filesystem::path root();
    static void setRoot(std::filesystem::path root);

    static std::string relativePath(std::string_view name, std::string_view type, std::string_view directory);

    // The file's full path when something is there. Whether it is a regular file is the reader's to
    // check, on the opened file, and to say: a FIFO or a device is not "not found".
    static std::optional<std::filesystem::path> find(std::string_view name, std::string_view type,
                                                     std::string_view directory);

    // Finds and reads a file whole. Errors name `errorName`: "File not found in bundle: " when it
    // is missing, "Cannot read resource " and the reason when it cannot be read (through the one reader: a
    // regular file of at most the limit); a file longer than `limit` is an
    // InvalidResourceError naming its bundle-relative path, raised before anything is read.
    static std::vector<std::uint8_t> read(std::string_view name, std::string_view type, std::string_view directory,
                                          std::string_view errorName, const FileLimit& limit = BUFFER_FILE_LIMIT);
};

// Refuses the file at `path` (an InvalidResourceError naming `label`) when it is longer than `limit`;
// one whose size cannot be read is left to the reading that follows.
void validateFileSizeAt(const std::filesystem::path& path, const FileLimit& limit, std::string_view label);

}  // namespace app
