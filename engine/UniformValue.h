// Uniform values: the holders a draw passes to its shader's uniforms, matched by position. A holder
// keeps its array by shared reference (one array may feed several holders and draws), and the
// setUniform family writes into that array in place, never resizing it: a too-short array is an
// IndexOutOfRangeError, with the components before the failing one already written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Texture.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace engine {

class UniformValue {
public:
    virtual ~UniformValue() = default;
    // The class name that type errors report.
    virtual std::string_view className() const { return "UniformValue"; }
};

class UniformFloatValue : public UniformValue {
public:
    explicit UniformFloatValue(std::shared_ptr<std::vector<float>> value) : value(std::move(value)) {}
    std::string_view className() const override { return "UniformFloatValue"; }

    std::shared_ptr<std::vector<float>> value;
};

class UniformIntValue : public UniformValue {
public:
    explicit UniformIntValue(std::shared_ptr<std::vector<std::int32_t>> value) : value(std::move(value)) {}
    std::string_view className() const override { return "UniformIntValue"; }

    std::shared_ptr<std::vector<std::int32_t>> value;
};

class UniformTextureValue : public UniformValue {
public:
    explicit UniformTextureValue(std::shared_ptr<Texture> value) : value(std::move(value)) {}
    std::string_view className() const override { return "UniformTextureValue"; }

    std::shared_ptr<Texture> value;
};

// Float forms: the uniform must be a UniformFloatValue (else TypeError; absent: NullReferenceError).
void setUniform(const std::shared_ptr<UniformValue>& uniform, float x);
void setUniform(const std::shared_ptr<UniformValue>& uniform, float x, float y);
void setUniform(const std::shared_ptr<UniformValue>& uniform, float x, float y, float z);
void setUniform(const std::shared_ptr<UniformValue>& uniform, float x, float y, float z, float w);
// Copies all of `values` from element 0; fails before copying when `values` is the longer array.
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::span<const float> values);
void setUniform(const std::shared_ptr<UniformValue>& uniform, const Vec2& value);
void setUniform(const std::shared_ptr<UniformValue>& uniform, const Vec3& value);
void setUniform(const std::shared_ptr<UniformValue>& uniform, const Vec4& value);

// Int forms: the uniform must be a UniformIntValue.
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x);
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x, std::int32_t y);
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x, std::int32_t y, std::int32_t z);
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::int32_t x, std::int32_t y, std::int32_t z,
                std::int32_t w);
void setUniform(const std::shared_ptr<UniformValue>& uniform, std::span<const std::int32_t> values);

}  // namespace engine
