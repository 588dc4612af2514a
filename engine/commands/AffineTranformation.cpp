/*
 * Combines the three vectors in field order for both the hash and the printed form.
 */
#include "engine/commands/AffineTranformation.h"

#include "engine/common/Values.h"

namespace engine {

std::int32_t AffineTranformation::hashCode() const {
    auto bits = [](const Vec3& v) { return static_cast<std::uint32_t>(v.hashCode()); };
    // Each vector's hash enters as its unsigned bits: translation with rotation first, then scale.
    return toSignedHash(hashStep(hashStep(bits(translation), bits(rotation)), bits(scale)));
}

std::string AffineTranformation::toString() const {
    return "AffineTranformation(translation=" + translation.toString() + ", rotation=" + rotation.toString() +
           ", scale=" + scale.toString() + ")";
}

}  // namespace engine
