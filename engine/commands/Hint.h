// Draw hints: requests that a renderer may honour (the Metal-shaped renderer reads none).
// ShadingRate's `value` is the shading-rate constant of GL_QCOM_shading_rate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(ShadingRate, SHADING_RATE_1X1, SHADING_RATE_1X2, SHADING_RATE_2X1, SHADING_RATE_2X2, SHADING_RATE_4X2,
            SHADING_RATE_4X4)

constexpr std::int32_t value(ShadingRate rate) {
    constexpr std::array<std::int32_t, 6> values{0x96A6, 0x96A7, 0x96A8, 0x96A9, 0x96AC, 0x96AE};
    return values[static_cast<std::size_t>(ordinal(rate))];
}

class Hint {
public:
    virtual ~Hint() = default;

protected:
    Hint() = default;
};

class VrsHint : public Hint {
public:
    explicit VrsHint(ShadingRate shadingRate) : shadingRate_(shadingRate) {}
    ShadingRate shadingRate() const { return shadingRate_; }

private:
    ShadingRate shadingRate_;
};

using HintList = std::vector<std::shared_ptr<Hint>>;

}  // namespace engine
