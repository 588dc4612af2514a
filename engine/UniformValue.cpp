/*
 * Implements the setUniform family in two steps. A lookup turns the holder into a reference to its
 * shared array, checking that the holder is present, of the right class and holding an array. A
 * writer then copies into that array. Scalar and vector forms write component by component; span
 * forms check the length before copying.
 */
#include "engine/UniformValue.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/common/Errors.h"

namespace engine {

namespace {

// The returned reference is the shared array itself, so a write shows in every holder and draw
// that shares it.
template <typename Holder>
std::vector<typename decltype(Holder::value)::element_type::value_type>& arrayOf(
    const std::shared_ptr<UniformValue>& uniform, std::string_view expected) {
    if (!uniform) throw NullReferenceError("uniform is null");
    auto* holder = dynamic_cast<Holder*>(uniform.get());
    // A float form given an int holder, or the reverse, lands here with the holder's className in
    // the message.
    if (!holder)
        throw TypeError(std::string(uniform->className()) + " cannot be cast to " + std::string(expected));
    if (!holder->value) throw NullReferenceError(std::string(expected) + ".value is null");
    return *holder->value;
}

// Components go in one by one, element 0 first; the first that does not fit stops the write.
template <typename T>
void writeComponents(std::vector<T>& array, std::initializer_list<T> components) {
    std::size_t i = 0;
    for (T c : components) {
        // E.g. a Vec3 into a 2-element array writes x and y, then throws with an empty message.
        if (i >= array.size()) throw IndexOutOfRangeError("");
        array[i++] = c;
    }
}

template <typename T>
void writeArray(std::vector<T>& array, std::span<const T> values) {
    // The length check comes before any write, so a too-long source leaves the array untouched; a
    // shorter one, say 9 floats into 16, replaces elements 0 to 8 and keeps 9 to 15.
    if (values.size() > array.size())
        throw IndexOutOfRangeError("source of " + std::to_string(values.size()) +
                                   " elements does not fit a uniform array of " + std::to_string(array.size()));
    // The source may overlap the holder's own array.
    if (!values.empty()) std::memmove(array.data(), values.data(), values.size() * sizeof(T));
}

std::vector<float>& floats(const std::shared_ptr<UniformValue>& uniform) {
    return arrayOf<UniformFloatValue>(uniform, "UniformFloatValue");
}

std::vector<std::int32_t>& ints(const std::shared_ptr<UniformValue>& uniform) {
    return arrayOf<UniformIntValue>(uniform, "UniformIntValue");
}

}  // namespace

void setUniform(const std::shared_ptr<UniformValue>& uniform, float x) { writeComponents(floats(uniform), {x}); }
void setUniform(const std::shared_ptr<UniformValue>& uniform, float x, float y) {
    writeComponents(floats(uniform), {x, y});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, float x, float y, float z) {
    writeComponents(floats(uniform), {x, y, z});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, float x, float y, float z, float w) {
    writeComponents(floats(uniform), {x, y, z, w});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::span<const float> values) {
    writeArray(floats(uniform), values);
}
// Vector forms write their fields in x, y, z, w order, with the same partial-write rule.
void setUniform(const std::shared_ptr<UniformValue>& uniform, const Vec2& value) {
    writeComponents(floats(uniform), {value._x, value._y});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, const Vec3& value) {
    writeComponents(floats(uniform), {value._x, value._y, value._z});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, const Vec4& value) {
    writeComponents(floats(uniform), {value._x, value._y, value._z, value._w});
}

// The int forms mirror the float ones but go through the UniformIntValue lookup.
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x) { writeComponents(ints(uniform), {x}); }
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x, std::int32_t y) {
    writeComponents(ints(uniform), {x, y});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x, std::int32_t y, std::int32_t z) {
    writeComponents(ints(uniform), {x, y, z});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x, std::int32_t y, std::int32_t z,
                std::int32_t w) {
    writeComponents(ints(uniform), {x, y, z, w});
}
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::span<const std::int32_t> values) {
    writeArray(ints(uniform), values);
}

}  // namespace engine
