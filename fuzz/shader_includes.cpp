// A shader library folder: each file of the input starts with its file name on a line of its own.
// The first file is the shader looked up; the others are what it may include.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzInput.h"

namespace {

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto files = fuzz::splitFiles(data, size);
    const auto& root = fuzz::Scratch::begin();
    std::string shader;
    for (const auto file : files) {
        const std::size_t end = file.find('\n');
        if (end == std::string_view::npos) return -1;
        const std::string_view name = file.substr(0, end);
        if (!isPlainFileName(name)) return -1;
        if (!fuzz::Scratch::write(std::string(name), file.substr(end + 1))) return -1;
        if (shader.empty()) shader = std::string(name.substr(0, name.rfind(".glsl")));
    }
    if (shader.empty()) return -1;
    auto library = fuzz::nullDevice().newLibraryWithDirectory(root.string());
    if (!library) return 0;
    library->newFunctionWithName("vertexShader" + shader);
    library->newFunctionWithName("fragmentShader" + shader);
    library->functionNames();
    return 0;
}
