/*
 * Locates and reads files in the resource folder. The root lives in one function-local static: on
 * first use it is set from the executable's path through /proc/self/exe, or from the working
 * directory when that link cannot be read, and setRoot can replace it. relativePath builds the
 * bundle-relative name, find joins it to the root, and read adds the size check and then the
 * whole-file read under the same limit.
 */
#include "Veltora_3D/renderer/BundleResources.h"

#include <system_error>

#include "Veltora_3D/Utilities.h"
#include "platform/mtk/FileReader.h"

namespace app {

namespace {

std::filesystem::path& rootSlot() {
    // The lambda runs once, on the first call; setRoot also goes through rootSlot, so even then
    // the default is computed first and then overwritten.
    static std::filesystem::path root = [] {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // If current_path fails as well it yields an empty path, and the root becomes the relative
        // path "resources".
        if (ec) return std::filesystem::current_path(ec) / "resources";
        return exe.parent_path() / "resources";
    }();
    return root;
}

}  // namespace

// Returns a copy, so a later setRoot does not change a path already returned.
std::filesystem::path BundleResources::root() { return rootSlot(); }

void BundleResources::setRoot(std::filesystem::path root) { rootSlot() = std::move(root); }

// For example, name "sky", type "astc" and directory "textures" give "textures/sky.astc"; with an
// empty directory and type the result is just "sky".
std::string BundleResources::relativePath(std::string_view name, std::string_view type, std::string_view directory) {
    std::string path;
    if (!directory.empty()) {
        path.append(directory);
        path.push_back('/');
    }
    path.append(name);
    if (!type.empty()) {
        path.push_back('.');
        path.append(type);
    }
    return path;
}

std::optional<std::filesystem::path> BundleResources::find(std::string_view name, std::string_view type,
                                                           std::string_view directory) {
    std::string relative = relativePath(name, type, directory);
    // An empty resource folder followed by "/textures" must stay inside the bundle.
    const auto start = relative.find_first_not_of('/');
    // Leading slashes are dropped because joining an absolute path with operator/ would replace
    // the root, so "/textures/a" becomes root/"textures/a"; a string of only slashes maps to the
    // root itself.
    std::filesystem::path full = rootSlot() / (start == std::string::npos ? std::string() : relative.substr(start));
    std::error_code ec;
    // An error while testing existence is treated as not found.
    if (!std::filesystem::exists(full, ec)) return std::nullopt;
    return full;
}

std::vector<std::uint8_t> BundleResources::read(std::string_view name, std::string_view type,
                                                std::string_view directory, std::string_view errorName,
                                                const FileLimit& limit) {
    auto path = find(name, type, directory);
    if (!path) throw RuntimeError{"File not found in bundle: " + std::string(errorName)};
    validateFileSizeAt(*path, limit, relativePath(name, type, directory));
    std::vector<std::uint8_t> bytes;
    std::string why;
    // The limit is passed to the reader as well, since the file can change between the size check
    // and the read.
    if (!mtk::readFile(*path, limit.maxBytes, bytes, why))
        throw RuntimeError{"Cannot read resource " + std::string(errorName) + ": " + why};
    return bytes;
}

void validateFileSizeAt(const std::filesystem::path& path, const FileLimit& limit, std::string_view label) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) validateFileSize(size, limit, label);
}

}  // namespace app
