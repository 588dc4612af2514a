// The layouts of the arctic scene's five vertex-animation textures: one texel row per frame plus
// one, since every animated mesh fits in one row of its texture.
#pragma once

#include "engine/animation/TextureAnimationChunked.h"

namespace arctic {

class Animations {
public:
    static const Animations& instance();

    const engine::TextureAnimationChunked animationBird;
    const engine::TextureAnimationChunked animationPenguinIdle;
    const engine::TextureAnimationChunked animationPenguinIdle2;
    const engine::TextureAnimationChunked animationSealIdle;
    const engine::TextureAnimationChunked animationSealWalk;

private:
    Animations();
};

}  // namespace arctic
