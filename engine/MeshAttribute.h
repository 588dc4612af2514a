// MeshAttribute: one attribute of the vertex layout a mesh declares for its files (no slot
// number). A value record; fields read-only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/AttributeType.h"
#include "engine/VertexFormat.h"

namespace engine {

class MeshAttribute {
public:
    MeshAttribute(AttributeType type, VertexFormat format, std::int32_t offset)
        : type_(type), format_(format), offset_(offset) {}

    MeshAttribute copy(AttributeType type, VertexFormat format, std::int32_t offset) const {
        return MeshAttribute(type, format, offset);
    }

    AttributeType type() const { return type_; }
    VertexFormat format() const { return format_; }
    std::int32_t offset() const { return offset_; }

    bool operator==(const MeshAttribute&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;

private:
    AttributeType type_;
    VertexFormat format_;
    std::int32_t offset_;
};

}  // namespace engine
