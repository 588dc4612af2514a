#include "arctic/Animations.h"

namespace arctic {

const Animations& Animations::instance() {
    static const Animations tables;
    return tables;
}

// The vertex count is given as the texture width: any count up to it yields the same layout.
Animations::Animations()
    : animationBird(133, 133, 3),
      animationPenguinIdle(341, 341, 15),
      animationPenguinIdle2(238, 238, 10),
      animationSealIdle(263, 263, 9),
      animationSealWalk(263, 263, 12) {}

}  // namespace arctic
