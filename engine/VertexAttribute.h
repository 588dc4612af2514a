// VertexAttribute: one attribute of an interleaved vertex layout, as a draw's state gives it to the
// renderer. A value record: equal field by field, 31 x h hash, printed form; fields read-only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/AttributeType.h"
#include "engine/VertexFormat.h"

namespace engine {

class VertexAttribute {
public:
    VertexAttribute(AttributeType type, std::int32_t index, VertexFormat format, std::int32_t offset)
        : type_(type), index_(index), format_(format), offset_(offset) {}

    VertexAttribute copy(AttributeType type, std::int32_t index, VertexFormat format, std::int32_t offset) const {
        return VertexAttribute(type, index, format, offset);
    }

    AttributeType type() const { return type_; }
    std::int32_t index() const { return index_; }
    VertexFormat format() const { return format_; }
    std::int32_t offset() const { return offset_; }

    bool operator==(const VertexAttribute&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;

private:
    AttributeType type_;
    std::int32_t index_;
    VertexFormat format_;
    std::int32_t offset_;
};

}  // namespace engine
