// Mesh: the description of a model stored as a pair of files, which the renderer loads. Compares
// by identity (held as std::shared_ptr); the renderer writes `id` at load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/MeshAttributes.h"

namespace engine {

class Mesh {
public:
    Mesh() = default;
    Mesh(std::string name, std::optional<MeshAttributes> attrs)
        : name(name), fileName(std::move(name)), attributes(std::move(attrs)) {}

    std::string name;
    std::int32_t id = 0;
    std::string fileName;
    bool loaded = false;
    std::optional<MeshAttributes> attributes;
};

}  // namespace engine
