// The settings file as the store loads and saves it: what loads is saved and loads back the same,
// and a file that cannot be used whole is kept aside byte for byte.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzInput.h"
#include "platform/defaults/live/JsonFileDomain.h"

namespace {

// Finds what load kept aside beside the file; each one is removed with the next input.
bool someFileBesideHolds(const std::filesystem::path& file, std::string_view bytes) {
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path() == file) continue;
        fuzz::Scratch::track(entry.path());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        found = found || kept == bytes;
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = fuzz::Scratch::begin() / "app/defaults.json";
    if (!fuzz::Scratch::write("app/defaults.json", bytes)) return -1;
    defaults::JsonFileDomain domain(file);
    const auto loaded = domain.load();
    if (!loaded.problems.empty() && !someFileBesideHolds(file, bytes)) __builtin_trap();
    domain.save(loaded.entries);
    const auto again = domain.load();
    if (again.entries != loaded.entries || !again.problems.empty()) __builtin_trap();
    return 0;
}
