// MeshAttributes: the vertex layout a mesh declares, its attributes and the stride of one vertex
// record. A value record; fields read-only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/MeshAttribute.h"

namespace engine {

class MeshAttributes {
public:
    MeshAttributes(std::vector<MeshAttribute> attributes, std::int32_t stride)
        : attributes_(std::move(attributes)), stride_(stride) {}

    MeshAttributes copy(std::vector<MeshAttribute> attributes, std::int32_t stride) const {
        return MeshAttributes(std::move(attributes), stride);
    }

    const std::vector<MeshAttribute>& attributes() const { return attributes_; }
    std::int32_t stride() const { return stride_; }

    bool operator==(const MeshAttributes&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;

private:
    std::vector<MeshAttribute> attributes_;
    std::int32_t stride_;
};

}  // namespace engine
