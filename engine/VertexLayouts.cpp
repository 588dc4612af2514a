// Hashes and printed forms of the vertex layout records (VertexAttribute, VertexAttributesDescriptor,
// MeshAttribute, MeshAttributes), which share their rules.
#include <string>

#include "engine/MeshAttributes.h"
#include "engine/VertexAttributesDescriptor.h"
#include "engine/common/EnumHash.h"
#include "engine/common/ListFormat.h"
#include "engine/common/Values.h"

namespace engine {

namespace {

// Gives the unsigned bit pattern of a signed value so the hash steps work on unsigned numbers,
// where wraparound is defined; -1 becomes 0xFFFFFFFF.
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// Shared by VertexAttributesDescriptor and MeshAttributes: hashes the list through each element's
// own hashCode, then folds in the stride after the whole list.
template <typename Record>
std::int32_t layoutHash(const std::vector<Record>& attributes, std::int32_t stride) {
    std::uint32_t h = listHash(attributes, [](const Record& a) { return bits(a.hashCode()); });
    return toSignedHash(hashStep(h, bits(stride)));
}

// Printed form shared by both list layouts, e.g. MeshAttributes(attributes=<list as formatList
// writes it>, stride=24); each element prints with its own toString.
template <typename Record>
std::string layoutText(const char* className, const std::vector<Record>& attributes, std::int32_t stride) {
    return std::string(className) + "(attributes=" +
           formatList(attributes, [](const Record& a) { return a.toString(); }) +
           ", stride=" + std::to_string(stride) + ")";
}

}  // namespace

// Folds the fields in declaration order (type, index, format, offset): the enums through enumHash,
// the integers as their bit patterns.
std::int32_t VertexAttribute::hashCode() const {
    std::uint32_t h = enumHash(type_);
    h = hashStep(h, bits(index_));
    h = hashStep(h, enumHash(format_));
    return toSignedHash(hashStep(h, bits(offset_)));
}

// Enum fields print by their entry names and integers in decimal.
std::string VertexAttribute::toString() const {
    return "VertexAttribute(type=" + std::string(name(type_)) + ", index=" + std::to_string(index_) +
           ", format=" + std::string(name(format_)) + ", offset=" + std::to_string(offset_) + ")";
}

std::int32_t VertexAttributesDescriptor::hashCode() const { return layoutHash(attributes_, stride_); }

std::string VertexAttributesDescriptor::toString() const {
    return layoutText("VertexAttributesDescriptor", attributes_, stride_);
}

// Same scheme as VertexAttribute without an index: type and format are combined first, then
// offset.
std::int32_t MeshAttribute::hashCode() const {
    std::uint32_t h = hashStep(enumHash(type_), enumHash(format_));
    return toSignedHash(hashStep(h, bits(offset_)));
}

std::string MeshAttribute::toString() const {
    return "MeshAttribute(type=" + std::string(name(type_)) + ", format=" + std::string(name(format_)) +
           ", offset=" + std::to_string(offset_) + ")";
}

std::int32_t MeshAttributes::hashCode() const { return layoutHash(attributes_, stride_); }

std::string MeshAttributes::toString() const { return layoutText("MeshAttributes", attributes_, stride_); }

}  // namespace engine
