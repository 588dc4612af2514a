// VertexAttributesDescriptor: the vertex layout of a draw, its attributes in the renderer's slot
// order and the stride of one vertex record. A value record; fields read-only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/VertexAttribute.h"

namespace engine {

class VertexAttributesDescriptor {
public:
    VertexAttributesDescriptor(std::vector<VertexAttribute> attributes, std::int32_t stride)
        : attributes_(std::move(attributes)), stride_(stride) {}

    VertexAttributesDescriptor copy(std::vector<VertexAttribute> attributes, std::int32_t stride) const {
        return VertexAttributesDescriptor(std::move(attributes), stride);
    }

    const std::vector<VertexAttribute>& attributes() const { return attributes_; }
    std::int32_t stride() const { return stride_; }

    bool operator==(const VertexAttributesDescriptor&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;

private:
    std::vector<VertexAttribute> attributes_;
    std::int32_t stride_;
};

}  // namespace engine
