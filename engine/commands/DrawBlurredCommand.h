// DrawBlurredCommand: draws the latest blurred pass as a fullscreen quad. Every command starts with
// the one shared BLENDING_NONE(); `id` keys the renderer's cache of quads.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Blending.h"
#include "engine/commands/Command.h"

namespace engine {

class DrawBlurredCommand : public Command {
public:
    DrawBlurredCommand() = default;
    CommandType type() const override { return CommandType::DRAW_BLURRED; }

    std::shared_ptr<Blending> blending = BLENDING_NONE();
    std::int32_t id = 0;
};

}  // namespace engine
