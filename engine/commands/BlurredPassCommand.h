// BlurredPassCommand: renders its children into an offscreen target and blurs it. `id` keys the
// renderer's cache of targets, so passes with the same id share one target.
#pragma once

#include <cstdint>

#include "engine/commands/RenderPassCommand.h"
#include "engine/common/Enum.h"

namespace engine {

// The renderer reads the names as kernels 5, 4, 3 and 2.
ENGINE_ENUM(BlurSize, KERNEL_5, KERNEL_4, KERNEL_3, KERNEL_2)

class BlurredPassCommand : public RenderPassCommand {
public:
    BlurredPassCommand() = default;
    CommandType type() const override { return CommandType::BLURRED_PASS; }

    // Pixels of the shorter side of the offscreen target.
    std::int32_t minSize = 200;
    float brightness = 1.0f;
    BlurSize blurSize = BlurSize::KERNEL_4;
    // Adds one more blur with kernel 2 and brightness 1.
    bool additionalBlur = false;
    std::int32_t id = 0;
};

}  // namespace engine
