// Helpers of the night-city tests: the build's bundle folder, whole-file reads, a walk of a
// command tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/commands/GroupCommand.h"

namespace nightcity {

inline const std::filesystem::path kBundle = VELTORA_BUNDLE_DIR;

inline std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void forEachCommand(const engine::CommandList& list,
                           const std::function<void(const std::shared_ptr<engine::Command>&)>& f) {
    for (const auto& c : list) {
        f(c);
        if (auto group = std::dynamic_pointer_cast<engine::GroupCommand>(c)) forEachCommand(group->commands, f);
    }
}

}  // namespace nightcity
