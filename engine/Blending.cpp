/*
 * Makes the shared disabled blending once, on first call, and returns it.
 */
#include "engine/Blending.h"

namespace engine {

const std::shared_ptr<Blending>& BLENDING_NONE() {
    static const std::shared_ptr<Blending> none = std::make_shared<Blending>();
    return none;
}

}  // namespace engine
